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

// A byte from 0x80 to 0x9F is a C1 control to an 8-bit terminal.
constexpr bool is_c1_control(char byte) {
    const auto b = static_cast<unsigned char>(byte);
    return b >= 0x80 && b < 0xA0;
}

constexpr bool holds_c1_control(const Glyph& glyph) {
    for (std::size_t i = 0; i < glyph.size; ++i) {
        if (is_c1_control(glyph.bytes[i])) {
            return true;
        }
    }
    return false;
}

// For a terminal whose locale says UTF-8 but which has not said so itself: the glyph's UTF-8
// sequence where it holds no C1 control, so that an 8-bit terminal behind the locale sees only
// printable bytes; "?" otherwise.
constexpr Glyph encode_utf8_without_c1(char32_t c) {
    const Glyph glyph = encode_utf8(c);
    return holds_c1_control(glyph) ? unavailable : glyph;
}

constexpr Glyph encode(char32_t c, CharacterSet set) {
    switch (set) {
        case CharacterSet::utf8:
            return encode_utf8(c);
        case CharacterSet::utf8_without_c1:
            return encode_utf8_without_c1(c);
        default:
            return encode_8bit(c, set);
    }
}

constexpr std::size_t set_count = 5;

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

constexpr const GlyphTable& table_of(CharacterSet set) {
    return glyph_tables[static_cast<std::size_t>(set)];
}

constexpr bool is_8bit(std::size_t set) {
    return set != static_cast<std::size_t>(CharacterSet::utf8) &&
           set != static_cast<std::size_t>(CharacterSet::utf8_without_c1);
}

// The promise of glyph_bytes, checked over every table: no byte below 32 in any set; no C1
// control outside full UTF-8; and in the 8-bit sets exactly one byte a glyph, never 127.
constexpr bool tables_send_no_control_byte() {
    for (std::size_t set = 0; set < set_count; ++set) {
        for (const Glyph& glyph : glyph_tables[set]) {
            for (std::size_t i = 0; i < glyph.size; ++i) {
                const auto byte = static_cast<unsigned char>(glyph.bytes[i]);
                if (byte < 0x20 || (set != 0 && is_c1_control(glyph.bytes[i])) ||
                    (is_8bit(set) && byte == 0x7F)) {
                    return false;
                }
            }
            if (is_8bit(set) && glyph.size != 1) {
                return false;
            }
        }
    }
    return true;
}
static_assert(tables_send_no_control_byte());
static_assert(static_cast<std::size_t>(CharacterSet::utf8) == 0);
static_assert(static_cast<std::size_t>(CharacterSet::ascii) == set_count - 1);

constexpr bool same_glyph(const Glyph& a, const Glyph& b) {
    if (a.size != b.size) {
        return false;
    }
    for (std::size_t i = 0; i < a.size; ++i) {
        if (a.bytes[i] != b.bytes[i]) {
            return false;
        }
    }
    return true;
}

// UTF-8 without C1 controls: each glyph is its full UTF-8 sequence or "?". Of the glyphs from
// U+0080 on, the 52 whose sequence holds no C1 control are kept (é, ü, ñ, α, µ, £, ±, °, ¼, ¶,
// §, the no-break space, ...; all of them two bytes); all box drawing, the capital accented
// letters, ß, π, ☺, ←, ⌂ and the rest become "?".
constexpr bool utf8_without_c1_is_utf8_or_unavailable() {
    for (unsigned b = 0; b < 256; ++b) {
        const Glyph& glyph = table_of(CharacterSet::utf8_without_c1)[b];
        if (!same_glyph(glyph, table_of(CharacterSet::utf8)[b]) &&
            !same_glyph(glyph, unavailable)) {
            return false;
        }
    }
    return true;
}
static_assert(utf8_without_c1_is_utf8_or_unavailable());

constexpr int utf8_glyphs_kept_without_c1() {
    int kept = 0;
    for (unsigned b = 0; b < 256; ++b) {
        const Glyph& glyph = table_of(CharacterSet::utf8_without_c1)[b];
        kept += glyph.size > 1 && same_glyph(glyph, table_of(CharacterSet::utf8)[b]) ? 1 : 0;
    }
    return kept;
}
static_assert(utf8_glyphs_kept_without_c1() == 52);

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
