#include "runtime/code_page_437.hpp"

#include <array>
#include <cstddef>

namespace talvor::runtime {
namespace {

// Bytes 0 to 31. The screen shows byte 0 as a blank and each of the others as a symbol.
constexpr char32_t control_glyphs[32] = {
    // 0x00: blank ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    // 0x10: ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
};

constexpr char32_t delete_glyph = 0x2302;  // ⌂

// Bytes 128 to 255: accented letters, currency signs, box drawing, Greek letters and
// mathematical signs.
constexpr char32_t upper_glyphs[128] = {
    // 0x80: Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    // 0x90: É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    // 0xA0: á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // 0xB0: ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    // 0xC0: └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    // 0xD0: ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // 0xE0: α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    // 0xF0: ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ no-break space
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

constexpr char32_t character_of(std::uint8_t b) {
    if (b < 32) {
        return control_glyphs[b];
    }
    if (b < 127) {
        return b;
    }
    if (b == 127) {
        return delete_glyph;
    }
    return upper_glyphs[b - 128];
}

// A glyph as it is sent: one to three bytes.
struct Glyph {
    char bytes[3];
    std::uint8_t size;
};

// Every character of the table lies below U+10000, so three bytes are always enough.
constexpr Glyph encode_utf8(char32_t c) {
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (c < 0x80) {
        return {{byte(c), 0, 0}, 1};
    }
    if (c < 0x800) {
        return {{byte(0xC0 | (c >> 6)), byte(0x80 | (c & 0x3F)), 0}, 2};
    }
    return {{byte(0xE0 | (c >> 12)), byte(0x80 | ((c >> 6) & 0x3F)), byte(0x80 | (c & 0x3F))}, 3};
}

constexpr Glyph unavailable = {{'?', 0, 0}, 1};

// The signs of Latin-1 that Latin-9 replaces by other letters (the euro sign, Š, š, Ž, ž, Œ, œ
// and Ÿ, none of which code page 437 has).
constexpr bool replaced_in_latin9(char32_t c) {
    switch (c) {
        case 0x00A4:  // ¤
        case 0x00A6:  // ¦
        case 0x00A8:  // ¨
        case 0x00B4:  // ´
        case 0x00B8:  // ¸
        case 0x00BC:  // ¼
        case 0x00BD:  // ½
        case 0x00BE:  // ¾
            return true;
        default:
            return false;
    }
}

// In an 8-bit set the printable ASCII characters are themselves, and the characters from
// U+00A0 to U+00FF are the Latin-1 bytes of the same number. Code page 437's glyphs hold no
// character from U+0080 to U+009F, so no C1 control can come out of this.
constexpr Glyph encode_8bit(char32_t c, CharacterSet set) {
    if (c >= 0x20 && c < 0x7F) {
        return {{static_cast<char>(c), 0, 0}, 1};
    }
    const bool in_set = set != CharacterSet::ascii && c >= 0xA0 && c <= 0xFF &&
                        !(set == CharacterSet::latin9 && replaced_in_latin9(c));
    return in_set ? Glyph{{static_cast<char>(c), 0, 0}, 1} : unavailable;
}

constexpr Glyph encode(char32_t c, CharacterSet set) {
    return set == CharacterSet::utf8 ? encode_utf8(c) : encode_8bit(c, set);
}

constexpr std::size_t set_count = 4;

using GlyphTable = std::array<Glyph, 256>;

constexpr std::array<GlyphTable, set_count> glyph_tables = [] {
    std::array<GlyphTable, set_count> tables{};
    for (std::size_t set = 0; set < set_count; ++set) {
        for (unsigned b = 0; b < 256; ++b) {
            tables[set][b] =
                encode(character_of(static_cast<std::uint8_t>(b)), static_cast<CharacterSet>(set));
        }
    }
    return tables;
}();

// The promise of glyph_bytes, checked over every table: no byte below 32 in any set, and in
// the 8-bit sets exactly one byte a glyph, none of them 127 or a C1 control.
constexpr bool tables_send_no_control_byte() {
    for (std::size_t set = 0; set < set_count; ++set) {
        for (const Glyph& glyph : glyph_tables[set]) {
            for (std::size_t i = 0; i < glyph.size; ++i) {
                const auto byte = static_cast<unsigned char>(glyph.bytes[i]);
                if (byte < 0x20 || (set != 0 && (byte == 0x7F || (byte >= 0x80 && byte < 0xA0)))) {
                    return false;
                }
            }
            if (set != 0 && glyph.size != 1) {
                return false;
            }
        }
    }
    return true;
}
static_assert(tables_send_no_control_byte());
static_assert(static_cast<std::size_t>(CharacterSet::utf8) == 0);
static_assert(static_cast<std::size_t>(CharacterSet::ascii) == set_count - 1);

constexpr bool all_below_u10000() {
    for (unsigned b = 0; b < 256; ++b) {
        if (character_of(static_cast<std::uint8_t>(b)) >= 0x10000) {
            return false;
        }
    }
    return true;
}
static_assert(all_below_u10000());

}  // namespace

char32_t glyph_character(std::uint8_t b) noexcept {
    return character_of(b);
}

std::string_view glyph_utf8(std::uint8_t b) noexcept {
    return glyph_bytes(b, CharacterSet::utf8);
}

std::string_view glyph_bytes(std::uint8_t b, CharacterSet set) noexcept {
    const Glyph& glyph = glyph_tables[static_cast<std::size_t>(set)][b];
    return {glyph.bytes, glyph.size};
}

}  // namespace talvor::runtime
