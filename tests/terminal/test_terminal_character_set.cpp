// The real program on a bare pseudo-terminal, under the locales of 8-bit, ASCII and UTF-8
// terminals: every glyph of the text arrives in the terminal's own character set or as "?", the
// rows and columns are those of the UTF-8 run, and an 8-bit terminal gets no C1 control.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal/pty_run.hpp"

namespace {

using talvor_test::PtyOptions;
using talvor_test::run_on_pty;

enum class Form { utf8, latin1, latin9, ascii };

// The bytes that are drawn as glyphs, without the ones that act on the cursor (7, 9 to 12,
// 28 to 31) and CR, which ends the command text.
std::string glyph_bytes() {
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        const bool acts = b == 7 || (b >= 9 && b <= 13) || (b >= 28 && b <= 31);
        if (!acts && (b < 32 || b >= 127)) {
            bytes.push_back(static_cast<char>(b));
        }
    }
    return bytes;
}

// Two command texts, "1" and at most 125 glyph bytes each, that hold every glyph byte.
std::vector<std::string> glyph_texts() {
    const std::string bytes = glyph_bytes();
    const std::size_t half = (bytes.size() + 1) / 2;
    return {"1" + bytes.substr(0, half), "1" + bytes.substr(half)};
}

// The byte that an 8-bit terminal of `form` shows Unicode character `c` by, or '?'.
char byte_in(Form form, char32_t c) {
    if (c < 0x80) {
        return static_cast<char>(c);
    }
    if (form == Form::ascii || c > 0xFF) {
        return '?';
    }
    // The eight Latin-1 signs whose places Latin-9 gives to other letters.
    const char32_t replaced[] = {0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE};
    if (form == Form::latin9) {
        for (const char32_t r : replaced) {
            if (c == r) {
                return '?';
            }
        }
    }
    return static_cast<char>(c);
}

// The UTF-8 run's bytes with each character from U+0080 on replaced by its byte in `form`.
std::string in_form(const std::string& utf8, Form form) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out.push_back(byte_in(form, c));
        i += length;
    }
    return out;
}

struct Terminal {
    const char* name;
    PtyOptions options;
    Form form;
};

std::vector<Terminal> terminals() {
    return {
        {"LANG=en_US.ISO-8859-1", {{{"LANG", "en_US.ISO-8859-1"}}, true}, Form::latin1},
        {"LC_ALL=de_DE.ISO-8859-15 over LANG=en_US.UTF-8",
         {{{"LC_ALL", "de_DE.ISO-8859-15"}, {"LANG", "en_US.UTF-8"}}, true},
         Form::latin9},
        {"LC_CTYPE=fr_FR.ISO-8859-15@euro",
         {{{"LC_CTYPE", "fr_FR.ISO-8859-15@euro"}}, true},
         Form::latin9},
        {"LANG=C with IUTF8 on", {{{"LANG", "C"}}, true}, Form::utf8},
        {"LANG=C with IUTF8 off", {{{"LANG", "C"}}, false}, Form::ascii},
        {"LANG=en_US", {{{"LANG", "en_US"}}, true}, Form::ascii},
        {"LANG=ja_JP.eucJP", {{{"LANG", "ja_JP.eucJP"}}, true}, Form::ascii},
    };
}

TEST(TerminalCharacterSet, EveryGlyphArrivesInTheTerminalsSetOrAsAQuestionMark) {
    const PtyOptions utf8_terminal{{{"LANG", "en_US.UTF-8"}}, true};
    for (const std::string& text : glyph_texts()) {
        const talvor_test::PtyRun reference = run_on_pty({text}, utf8_terminal);
        ASSERT_FALSE(reference.hung);
        ASSERT_EQ(reference.exit_status, 0);
        // The UTF-8 run shows the result line with every glyph byte of the text as one
        // character from U+0080 on (one lead byte of UTF-8 each).
        std::string joined = reference.output;
        for (std::size_t at; (at = joined.find("\r\r\n")) != std::string::npos;) {
            joined.erase(at, 3);
        }
        ASSERT_NE(joined.find(" (decimal) = 1h (hexadecimal)"), std::string::npos) << joined;
        std::size_t characters = 0;
        for (const char c : reference.output) {
            characters += static_cast<unsigned char>(c) >= 0xC0;
        }
        ASSERT_EQ(characters, text.size() - 1) << reference.output;
        for (const Terminal& terminal : terminals()) {
            const talvor_test::PtyRun run = run_on_pty({text}, terminal.options);
            ASSERT_FALSE(run.hung) << terminal.name;
            EXPECT_EQ(run.exit_status, 0) << terminal.name;
            const std::string expected = terminal.form == Form::utf8
                                             ? reference.output
                                             : in_form(reference.output, terminal.form);
            EXPECT_EQ(run.output, expected) << terminal.name;
            if (terminal.form == Form::utf8) {
                continue;
            }
            for (const char c : run.output) {
                const auto b = static_cast<unsigned char>(c);
                EXPECT_FALSE(b >= 0x80 && b < 0xA0) << terminal.name << ": C1 byte " << int(b);
                EXPECT_NE(b, 0x1B) << terminal.name << ": ESC";
            }
        }
    }
}

// The three trials of an 8-bit terminal: the glyphs whose UTF-8 holds a C1 control.
TEST(TerminalCharacterSet, TextsThatWouldActOnALatin1TerminalAreShownAsQuestionMarks) {
    const PtyOptions latin1{{{"LANG", "en_US.ISO-8859-1"}}, false};
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"1\xbe"
         "2J",
         "1?2J (decimal) = 1h (hexadecimal)\r\r\n"},
        {"1\xbc"
         "0;PWNED\a",
         "1?0;PWNED\a (decimal) = 1h (hexadecimal)\r\r\n"},
        {"12\xe9", "12? (decimal) = Ch (hexadecimal)\r\r\n"},
        {"12\x82", "12\xe9 (decimal) = Ch (hexadecimal)\r\r\n"},
    };
    for (const auto& c : cases) {
        const talvor_test::PtyRun run = run_on_pty({c.text}, latin1);
        ASSERT_FALSE(run.hung);
        EXPECT_EQ(run.exit_status, 0);
        const std::size_t at = run.output.find("project\r\r\n");
        ASSERT_NE(at, std::string::npos) << run.output;
        EXPECT_EQ(run.output.substr(at + 10), c.shown);
    }
}

}  // namespace
