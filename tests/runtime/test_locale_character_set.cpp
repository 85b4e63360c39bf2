// The terminal's character set, as the environment's locale and the terminal's UTF-8 flag give
// it.
#include <gtest/gtest.h>

#include "runtime/locale_character_set.hpp"

namespace {

using talvor::runtime::CharacterSet;
using talvor::runtime::LocaleVariables;

TEST(TerminalCharacterSet, IsTheCodesetOfTheFirstLocaleVariableSet) {
    const struct {
        LocaleVariables variables;
        bool terminal_takes_utf8;
        CharacterSet set;
    } cases[] = {
        // A locale that names UTF-8 gives all of UTF-8 only where the terminal says it takes
        // it; otherwise UTF-8 without the glyphs that hold a C1 control. Every spelling, in
        // each of the three variables.
        {{nullptr, nullptr, "en_US.UTF-8"}, true, CharacterSet::utf8},
        {{nullptr, nullptr, "en_US.UTF-8"}, false, CharacterSet::utf8_without_c1},
        {{nullptr, nullptr, "de_DE.utf8"}, true, CharacterSet::utf8},
        {{nullptr, nullptr, "de_DE.utf8"}, false, CharacterSet::utf8_without_c1},
        {{nullptr, nullptr, "C.UTF-8"}, true, CharacterSet::utf8},
        {{nullptr, nullptr, "C.UTF-8"}, false, CharacterSet::utf8_without_c1},
        {{nullptr, nullptr, "de_DE.utf-8@euro"}, true, CharacterSet::utf8},
        {{nullptr, nullptr, "de_DE.utf-8@euro"}, false, CharacterSet::utf8_without_c1},
        {{nullptr, "en_US.UTF-8", nullptr}, true, CharacterSet::utf8},
        {{nullptr, "en_US.utf8", nullptr}, false, CharacterSet::utf8_without_c1},
        {{nullptr, "de_DE.utf-8@euro", nullptr}, false, CharacterSet::utf8_without_c1},
        {{"en_US.UTF-8", nullptr, nullptr}, true, CharacterSet::utf8},
        {{"en_US.utf8", nullptr, nullptr}, false, CharacterSet::utf8_without_c1},
        {{"de_DE.utf-8@euro", nullptr, nullptr}, false, CharacterSet::utf8_without_c1},
        {{nullptr, nullptr, "en_US.ISO-8859-1"}, true, CharacterSet::latin1},
        {{nullptr, nullptr, "en_US.ISO8859-1"}, true, CharacterSet::latin1},
        {{nullptr, nullptr, "en_US.iso88591"}, true, CharacterSet::latin1},
        {{nullptr, nullptr, "fr_FR.latin1"}, true, CharacterSet::latin1},
        {{nullptr, nullptr, "fr_FR.ISO-8859-15"}, true, CharacterSet::latin9},
        {{nullptr, nullptr, "fr_FR.ISO_8859-15@euro"}, true, CharacterSet::latin9},
        {{nullptr, nullptr, "fr_FR.LATIN9"}, true, CharacterSet::latin9},
        {{nullptr, nullptr, "de_DE@euro"}, true, CharacterSet::ascii},  // no codeset
        {{nullptr, nullptr, "en_US"}, true, CharacterSet::ascii},
        {{nullptr, nullptr, "ja_JP.eucJP"}, true, CharacterSet::ascii},
        {{nullptr, nullptr, "ru_RU.KOI8-R"}, true, CharacterSet::ascii},
        {{nullptr, nullptr, "en_US.ISO-8859-2"}, true, CharacterSet::ascii},
        {{nullptr, nullptr, "en_US.ISO-8859-155"}, true, CharacterSet::ascii},
        {{nullptr, nullptr, "en_US.UTF-8-and-then-some-more-text"}, true, CharacterSet::ascii},
        // LC_ALL wins over LC_CTYPE, LC_CTYPE over LANG, each both ways round; an empty
        // variable counts as unset.
        {{"en_US", "C.UTF-8", nullptr}, true, CharacterSet::ascii},
        {{"C.UTF-8", "en_US.ISO-8859-1", nullptr}, true, CharacterSet::utf8},
        {{nullptr, "en_US", "C.UTF-8"}, true, CharacterSet::ascii},
        {{nullptr, "C.UTF-8", "en_US.ISO-8859-1"}, true, CharacterSet::utf8},
        {{"en_US.ISO-8859-1", "C.UTF-8", "C.UTF-8"}, false, CharacterSet::latin1},
        {{"de_DE.ISO-8859-15", nullptr, "en_US.UTF-8"}, true, CharacterSet::latin9},
        {{nullptr, "fr_FR.ISO-8859-15@euro", "en_US.UTF-8"}, true, CharacterSet::latin9},
        {{"", "en_US.ISO-8859-1", "en_US.UTF-8"}, true, CharacterSet::latin1},
        {{"", "", "en_US.ISO-8859-1"}, true, CharacterSet::latin1},
        // Without a locale, or with C or POSIX, the terminal's flag decides.
        {{nullptr, nullptr, nullptr}, true, CharacterSet::utf8},
        {{nullptr, nullptr, nullptr}, false, CharacterSet::ascii},
        {{"", "", ""}, true, CharacterSet::utf8},
        {{nullptr, nullptr, "C"}, true, CharacterSet::utf8},
        {{nullptr, nullptr, "C"}, false, CharacterSet::ascii},
        {{"POSIX", nullptr, "en_US.UTF-8"}, false, CharacterSet::ascii},
        {{nullptr, "POSIX", nullptr}, true, CharacterSet::utf8},
        // An 8-bit locale keeps its set whatever the terminal's flag says.
        {{nullptr, nullptr, "en_US.ISO-8859-1"}, false, CharacterSet::latin1},
        {{nullptr, nullptr, "fr_FR.ISO-8859-15"}, false, CharacterSet::latin9},
        {{nullptr, nullptr, "en_US"}, false, CharacterSet::ascii},
    };
    for (const auto& c : cases) {
        const auto name = [](const char* value) { return value == nullptr ? "(unset)" : value; };
        EXPECT_EQ(talvor::runtime::terminal_character_set(c.variables, c.terminal_takes_utf8),
                  c.set)
            << name(c.variables.lc_all) << " " << name(c.variables.lc_ctype) << " "
            << name(c.variables.lang) << " " << c.terminal_takes_utf8;
    }
}

}  // namespace
