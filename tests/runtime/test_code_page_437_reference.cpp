// The code page 437 table against the C library's own tables (iconv, wcwidth): the references
// that only the POSIX builds have.
#include <clocale>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "runtime/code_page_437.hpp"
#include "tests/support/cp437_reference.hpp"

namespace {

using namespace talvor::runtime;

// The C library's Latin-1 and Latin-9 tables are the reference for the 8-bit forms: a glyph
// that the set holds is sent as the set's byte for it, every other glyph as "?".
TEST(CodePage437, EightBitFormsMatchTheCLibrarysLatin1AndLatin9) {
    const struct {
        CharacterSet set;
        const char* name;
    } sets[] = {{CharacterSet::latin1, "ISO-8859-1"}, {CharacterSet::latin9, "ISO-8859-15"}};
    for (const auto& s : sets) {
        if (!talvor_test::has_converter_to(s.name)) {
            GTEST_SKIP() << "the C library has no " << s.name << " converter here";
        }
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            const std::optional<std::string> reference =
                talvor_test::iconv_convert(s.name, "UTF-8", std::string(glyph_utf8(byte)));
            EXPECT_EQ(glyph_bytes(byte, s.set), reference.value_or("?")) << s.name << " " << b;
        }
    }
    // Fractions that Latin-9 gave up for other letters.
    EXPECT_EQ(glyph_bytes(0xab, CharacterSet::latin1), "\xbd");
    EXPECT_EQ(glyph_bytes(0xab, CharacterSet::latin9), "?");
    EXPECT_EQ(glyph_bytes(0xac, CharacterSet::latin9), "?");
}

// UTF-8 without C1 controls: the C library's UTF-8 of each code page 437 byte from 128 on where
// it holds no byte 0x80 to 0x9F, "?" where it does.
TEST(CodePage437, UpperHalfWithoutC1ControlsIsTheCLibrarysUtf8OrAQuestionMark) {
    if (!talvor_test::cp437_as_utf8("A")) {
        GTEST_SKIP() << talvor_test::no_cp437_reference;
    }
    int kept = 0;
    for (int b = 128; b < 256; ++b) {
        const std::string reference =
            talvor_test::cp437_as_utf8(std::string(1, static_cast<char>(b))).value_or("");
        ASSERT_FALSE(reference.empty()) << b;
        bool holds_c1 = false;
        for (const char c : reference) {
            const auto byte = static_cast<unsigned char>(c);
            holds_c1 = holds_c1 || (byte >= 0x80 && byte < 0xA0);
        }
        kept += holds_c1 ? 0 : 1;
        EXPECT_EQ(glyph_bytes(static_cast<std::uint8_t>(b), CharacterSet::utf8_without_c1),
                  holds_c1 ? "?" : reference)
            << b;
    }
    // é, ü, ñ, £, ½, α, µ, ±, °, the no-break space and the rest: only letters and signs of
    // two bytes; no box drawing.
    EXPECT_GT(kept, 40);
}

// The layer counts one column per glyph; that is exact only if the terminal gives each glyph
// one cell.
TEST(CodePage437, EveryGlyphTakesOneCell) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        // The s390x C library under qemu comes without it; the widths are those of the
        // C library's tables, checked on the builds that have them.
        GTEST_SKIP() << "the C library has no C.UTF-8 locale here";
    }
    for (int b = 0; b < 256; ++b) {
        const char32_t c = glyph_character(static_cast<std::uint8_t>(b));
        EXPECT_EQ(::wcwidth(static_cast<wchar_t>(c)), 1) << b;
    }
    std::setlocale(LC_CTYPE, "C");
}

// The C library's own code page 437 table is the reference for the bytes from 128 on.
TEST(CodePage437, UpperHalfMatchesTheCLibrarysTable) {
    if (!talvor_test::cp437_as_utf8("A")) {
        GTEST_SKIP() << talvor_test::no_cp437_reference;
    }
    for (int b = 128; b < 256; ++b) {
        const std::optional<std::string> reference =
            talvor_test::cp437_as_utf8(std::string(1, static_cast<char>(b)));
        ASSERT_TRUE(reference.has_value()) << b;
        EXPECT_EQ(glyph_utf8(static_cast<std::uint8_t>(b)), *reference) << b;
    }
}

}  // namespace
