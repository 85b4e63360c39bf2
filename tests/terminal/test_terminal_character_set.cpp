// The real program on a bare pseudo-terminal, under the locales of 8-bit, ASCII and UTF-8
// terminals, with the terminal's IUTF8 flag set and clear: every glyph of the text arrives in
// the terminal's own character set or as "?", the rows and columns are those of the UTF-8 run,
// and no byte from 0x80 to 0x9F reaches a terminal unless its flag is set and the locale names
// UTF-8 or nothing.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal/pty_run.hpp"

namespace {

using talvor_test::PtyInput;
using talvor_test::PtyOptions;
using talvor_test::run_on_pty;

enum class Form { utf8, utf8_without_c1, latin1, latin9, ascii };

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

bool is_c1(unsigned char b) {
    return b >= 0x80 && b < 0xA0;
}

// The UTF-8 run's bytes with each character from U+0080 on replaced by its byte in `form`; in
// UTF-8 without C1 controls, each sequence that holds a byte 0x80 to 0x9F replaced by "?".
std::string in_form(const std::string& utf8, Form form) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string sequence = utf8.substr(i, length);
        i += length;
        if (form == Form::utf8_without_c1) {
            bool holds_c1 = false;
            for (const char b : sequence) {
                holds_c1 = holds_c1 || is_c1(static_cast<unsigned char>(b));
            }
            out += holds_c1 ? std::string("?") : sequence;
            continue;
        }
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < sequence.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
        }
        out.push_back(byte_in(form, c));
    }
    return out;
}

std::string expected_output(const std::string& utf8_run, Form form) {
    return form == Form::utf8 ? utf8_run : in_form(utf8_run, form);
}

// Outside full UTF-8 the terminal gets no C1 control and no ESC: none of the text's bytes acts.
void expect_no_control_byte(const std::string& output, const std::string& context) {
    for (const char c : output) {
        const auto b = static_cast<unsigned char>(c);
        EXPECT_FALSE(is_c1(b)) << context << ": C1 byte " << int(b);
        EXPECT_NE(b, 0x1B) << context << ": ESC";
    }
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
        // A UTF-8 locale on a terminal that has not said it takes UTF-8 (an 8-bit terminal
        // logged in to a UTF-8 server), and on one that has.
        {"LANG=C.UTF-8 with IUTF8 off", {{{"LANG", "C.UTF-8"}}, false}, Form::utf8_without_c1},
        {"LC_ALL=en_US.UTF-8 over LANG=en_US.ISO-8859-1 with IUTF8 off",
         {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "en_US.ISO-8859-1"}}, false},
         Form::utf8_without_c1},
        {"LC_CTYPE=de_DE.utf8@euro with IUTF8 off",
         {{{"LC_CTYPE", "de_DE.utf8@euro"}}, false},
         Form::utf8_without_c1},
        {"LANG=C.UTF-8 with IUTF8 on", {{{"LANG", "C.UTF-8"}}, true}, Form::utf8},
        {"LC_ALL=en_US.UTF-8 over LANG=en_US.ISO-8859-1 with IUTF8 on",
         {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "en_US.ISO-8859-1"}}, true},
         Form::utf8},
        {"LC_CTYPE=de_DE.utf8@euro with IUTF8 on",
         {{{"LC_CTYPE", "de_DE.utf8@euro"}}, true},
         Form::utf8},
        // The first variable set decides, both ways round.
        {"LC_ALL=en_US over LC_CTYPE=C.UTF-8",
         {{{"LC_ALL", "en_US"}, {"LC_CTYPE", "C.UTF-8"}}, true},
         Form::ascii},
        {"LC_ALL=C.UTF-8 over LC_CTYPE=en_US.ISO-8859-1",
         {{{"LC_ALL", "C.UTF-8"}, {"LC_CTYPE", "en_US.ISO-8859-1"}}, true},
         Form::utf8},
        {"LC_CTYPE=en_US over LANG=C.UTF-8",
         {{{"LC_CTYPE", "en_US"}, {"LANG", "C.UTF-8"}}, true},
         Form::ascii},
        {"LC_CTYPE=C.UTF-8 over LANG=en_US.ISO-8859-1",
         {{{"LC_CTYPE", "C.UTF-8"}, {"LANG", "en_US.ISO-8859-1"}}, true},
         Form::utf8},
        // An 8-bit locale on a terminal with IUTF8 set keeps the 8-bit form.
        {"LANG=en_US.ISO-8859-1 with IUTF8 on",
         {{{"LANG", "en_US.ISO-8859-1"}}, true},
         Form::latin1},
    };
}

// The UTF-8 run of `text` on a terminal that takes UTF-8, checked to show the whole text.
std::string utf8_run(const std::string& text) {
    const PtyOptions utf8_terminal{{{"LANG", "en_US.UTF-8"}}, true};
    const talvor_test::PtyRun reference = run_on_pty({text}, utf8_terminal);
    EXPECT_FALSE(reference.hung);
    EXPECT_EQ(reference.exit_status, 0);
    return reference.output;
}

TEST(TerminalCharacterSet, EveryGlyphArrivesInTheTerminalsSetOrAsAQuestionMark) {
    for (const std::string& text : glyph_texts()) {
        const std::string reference = utf8_run(text);
        // The UTF-8 run shows the result line with every glyph byte of the text as one
        // character from U+0080 on (one lead byte of UTF-8 each).
        std::string joined = reference;
        for (std::size_t at; (at = joined.find("\r\r\n")) != std::string::npos;) {
            joined.erase(at, 3);
        }
        ASSERT_NE(joined.find(" (decimal) = 1h (hexadecimal)"), std::string::npos) << joined;
        std::size_t characters = 0;
        for (const char c : reference) {
            characters += static_cast<unsigned char>(c) >= 0xC0;
        }
        ASSERT_EQ(characters, text.size() - 1) << reference;
        for (const Terminal& terminal : terminals()) {
            const talvor_test::PtyRun run = run_on_pty({text}, terminal.options);
            ASSERT_FALSE(run.hung) << terminal.name;
            EXPECT_EQ(run.exit_status, 0) << terminal.name;
            EXPECT_EQ(run.output, expected_output(reference, terminal.form)) << terminal.name;
            if (terminal.form != Form::utf8) {
                expect_no_control_byte(run.output, terminal.name);
            }
        }
    }
}

// The form is chosen by the terminal that the output goes to, whatever standard input is: no
// terminal at all, or another one whose IUTF8 flag says the opposite.
TEST(TerminalCharacterSet, IsTheOutputTerminalsWhateverStandardInputIs) {
    const std::string text = "12\x82\xc9\x01";  // é, ╔ and ☺
    const std::string reference = utf8_run(text);
    const struct {
        const char* locale;
        bool iutf8;
        Form form;
    } cases[] = {
        {nullptr, true, Form::utf8},
        {nullptr, false, Form::ascii},
        {"C.UTF-8", true, Form::utf8},
        {"C.UTF-8", false, Form::utf8_without_c1},
    };
    for (const auto& c : cases) {
        for (const PtyInput input : {PtyInput::null_device, PtyInput::other_terminal}) {
            PtyOptions options;
            if (c.locale != nullptr) {
                options.locale = {{"LANG", c.locale}};
            }
            options.iutf8 = c.iutf8;
            options.input = input;
            const std::string context =
                std::string("LANG=") + (c.locale == nullptr ? "(unset)" : c.locale) + " IUTF8 " +
                (c.iutf8 ? "on" : "off") +
                (input == PtyInput::null_device ? ", input /dev/null" : ", input another pty");
            const talvor_test::PtyRun run = run_on_pty({text}, options);
            ASSERT_FALSE(run.hung) << context;
            EXPECT_EQ(run.exit_status, 0) << context;
            EXPECT_EQ(run.output, expected_output(reference, c.form)) << context;
        }
    }
}

// The trials of an 8-bit terminal: the glyphs whose UTF-8 holds a C1 control, sent to a
// terminal whose locale says Latin-1, and to one whose locale says UTF-8 but whose IUTF8 flag
// is clear (an 8-bit terminal logged in to a UTF-8 server). Neither gets the erase sequence
// (ESC [ 2 J, by C1 CSI) or the window title (ESC ], by C1 OSC).
TEST(TerminalCharacterSet, TextsThatWouldActOnAnEightBitTerminalAreShownAsQuestionMarks) {
    const struct {
        const char* name;
        PtyOptions options;
    } terminals[] = {
        {"LANG=en_US.ISO-8859-1", {{{"LANG", "en_US.ISO-8859-1"}}, false}},
        {"LANG=C.UTF-8 with IUTF8 off", {{{"LANG", "C.UTF-8"}}, false}},
    };
    const struct {
        std::string text;
        std::string latin1_shown;
        std::string utf8_without_c1_shown;
    } cases[] = {
        {"1\xbe"
         "2J",
         "1?2J (decimal) = 1h (hexadecimal)\r\r\n", "1?2J (decimal) = 1h (hexadecimal)\r\r\n"},
        {"1\xbc"
         "0;PWNED\a",
         "1?0;PWNED\a (decimal) = 1h (hexadecimal)\r\r\n",
         "1?0;PWNED\a (decimal) = 1h (hexadecimal)\r\r\n"},
        {"12\xe9", "12? (decimal) = Ch (hexadecimal)\r\r\n",
         "12? (decimal) = Ch (hexadecimal)\r\r\n"},
        {"12\x82", "12\xe9 (decimal) = Ch (hexadecimal)\r\r\n",
         "12\xc3\xa9 (decimal) = Ch (hexadecimal)\r\r\n"},
    };
    for (std::size_t t = 0; t < 2; ++t) {
        for (const auto& c : cases) {
            const talvor_test::PtyRun run = run_on_pty({c.text}, terminals[t].options);
            ASSERT_FALSE(run.hung) << terminals[t].name;
            EXPECT_EQ(run.exit_status, 0) << terminals[t].name;
            const std::size_t at = run.output.find("project\r\r\n");
            ASSERT_NE(at, std::string::npos) << run.output;
            EXPECT_EQ(run.output.substr(at + 10), t == 0 ? c.latin1_shown : c.utf8_without_c1_shown)
                << terminals[t].name;
            expect_no_control_byte(run.output, terminals[t].name);
        }
    }
}

}  // namespace
