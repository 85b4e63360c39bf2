// The Windows layer's command text: the wide arguments in code page 437, one '?' for each
// character that the code page lacks, the screen's symbols of bytes below 32 and of 127 as those
// bytes, then joined and cut as the narrow arguments are.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/platform_windows.hpp"

namespace {

using talvor::runtime::platform::make_tail_area;
using talvor::runtime::platform::TailArea;

std::string text_of(const TailArea& area) {
    std::string text(area.bytes.data(), area.bytes.size());
    return text.substr(0, text.find('\r'));
}

TEST(WideCommandText, EachCharacterBecomesItsCodePage437Byte) {
    const struct {
        const char* name;
        const wchar_t* argument;
        std::string_view expected;
    } cases[] = {
        {"ascii", L"&HFF", "&HFF"},
        {"e acute", L"\u00e9", "\x82"},
        {"u umlaut", L"\u00fc", "\x81"},
        {"sharp s", L"\u00df", "\xe1"},
        {"box and block", L"\u2591\u2588", "\xb0\xdb"},
        {"white heart suit, the symbol of no byte", L"\u2661", "?"},
        {"fullwidth quotation mark, not best-fit", L"\uff02", "?"},
        {"a macron, not best-fit", L"\u0101", "?"},
        {"emoji, a surrogate pair", L"\U0001F600", "?"},
        {"lone high surrogate", L"a\xd800z", "a?z"},
        {"mixed", L"1\u00e9\U0001F600h", "1\x82?h"},
    };
    for (const auto& c : cases) {
        const wchar_t* argv[] = {L"talvor", c.argument};
        EXPECT_EQ(text_of(make_tail_area(2, argv)), c.expected) << c.name;
    }
}

// The symbols that the screen draws for bytes 1 to 31 and 127, which Windows' code page 437 maps
// to control characters (and so not at all): typed, each is its byte, so that the screen shows
// what was typed.
TEST(WideCommandText, ADrawnSymbolBecomesItsByte) {
    const struct {
        const char* name;
        const wchar_t* argument;
        std::string_view expected;
    } cases[] = {
        {"white smiling face", L"\u263a", "\x01"},
        {"black smiling face", L"\u263b", "\x02"},
        {"black heart suit", L"\u2665", "\x03"},
        {"black diamond suit", L"\u2666", "\x04"},
        {"black club suit", L"\u2663", "\x05"},
        {"black spade suit", L"\u2660", "\x06"},
        {"inverse bullet", L"\u25d8", "\x08"},
        {"beamed eighth notes", L"\u266b", "\x0e"},
        {"white sun with rays", L"\u263c", "\x0f"},
        {"black right-pointing pointer", L"\u25ba", "\x10"},
        {"black left-pointing pointer", L"\u25c4", "\x11"},
        {"up down arrow", L"\u2195", "\x12"},
        {"double exclamation mark", L"\u203c", "\x13"},
        {"pilcrow sign", L"\u00b6", "\x14"},
        {"section sign", L"\u00a7", "\x15"},
        {"black rectangle", L"\u25ac", "\x16"},
        {"up down arrow with base", L"\u21a8", "\x17"},
        {"upwards arrow", L"\u2191", "\x18"},
        {"downwards arrow", L"\u2193", "\x19"},
        {"rightwards arrow", L"\u2192", "\x1a"},
        {"leftwards arrow", L"\u2190", "\x1b"},
        {"house", L"\u2302", "\x7f"},
        {"among other characters", L"12\u263a\u00e9\u2190h", "12\x01\x82\x1bh"},
    };
    for (const auto& c : cases) {
        const wchar_t* argv[] = {L"talvor", c.argument};
        EXPECT_EQ(text_of(make_tail_area(2, argv)), c.expected) << c.name;
    }
}

// The symbols of the bytes that act on the screen: a typed character never becomes a bell, a
// tab, a line end, home, clear or a cursor move.
TEST(WideCommandText, TheSymbolOfAByteThatActsIsAQuestionMark) {
    const struct {
        const char* name;
        const wchar_t* argument;
    } cases[] = {
        {"bullet, the bell's", L"\u2022"},
        {"white circle, the tab's", L"\u25cb"},
        {"inverse white circle, the line feed's", L"\u25d9"},
        {"male sign, home's", L"\u2642"},
        {"female sign, clear's", L"\u2640"},
        {"eighth note, the carriage return's", L"\u266a"},
        {"right angle, cursor right's", L"\u221f"},
        {"left right arrow, cursor left's", L"\u2194"},
        {"black up-pointing triangle, cursor up's", L"\u25b2"},
        {"black down-pointing triangle, cursor down's", L"\u25bc"},
    };
    for (const auto& c : cases) {
        const wchar_t* argv[] = {L"talvor", c.argument};
        EXPECT_EQ(text_of(make_tail_area(2, argv)), "?") << c.name;
    }
}

// The control characters themselves, typed (or passed by a program), stay the bytes they are.
// The area is read byte by byte: a carriage return in the text is also the area's end mark.
TEST(WideCommandText, AControlCharacterStaysItsByte) {
    std::vector<wchar_t> controls;
    for (wchar_t c = 1; c < 32; ++c) {
        controls.push_back(c);
    }
    controls.push_back(L'\x7f');
    for (const wchar_t c : controls) {
        const wchar_t argument[] = {c, L'x', L'\0'};
        const wchar_t* argv[] = {L"talvor", argument};
        const TailArea area = make_tail_area(2, argv);
        const std::string expected = {static_cast<char>(c), 'x', '\r'};
        EXPECT_EQ(std::string(area.bytes.data(), 3), expected)
            << "U+" << std::hex << static_cast<unsigned>(c);
    }
}

TEST(WideCommandText, ArgumentsAreJoinedWithBlanksAndCutTo126Bytes) {
    const std::wstring long_argument(200, L'\u00e9');
    const wchar_t* argv[] = {L"talvor", L"ab", L"\u00fc", long_argument.c_str()};
    const TailArea area = make_tail_area(4, argv);
    const std::string expected = "ab \x81 " + std::string(126 - 5, '\x82');
    EXPECT_EQ(text_of(area), expected);
    EXPECT_EQ(area.bytes[126], '\r');
    const wchar_t* none[] = {L"talvor"};
    EXPECT_EQ(text_of(make_tail_area(1, none)), "");
}

}  // namespace
