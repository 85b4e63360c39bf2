// The Windows layer's command text: the wide arguments in code page 437, one '?' for each
// character that the code page lacks, then joined and cut as the narrow arguments are.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "runtime/platform.hpp"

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
        {"smiley", L"\u263a", "?"},  // a glyph of the screen, but no character of the code page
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
