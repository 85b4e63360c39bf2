// The terminal's character set as terminal programs on Linux decide it: from the locale that the
// environment names for character classification, or, where it names none, from the terminal's
// own UTF-8 flag. No locale files are read: the name is enough.
//
// The locale is a claim about the terminal made by whoever set the environment (a UTF-8 server
// reached over ssh from an 8-bit terminal names UTF-8); the IUTF8 flag is the terminal's own
// claim (ssh carries the client terminal's to the server's pty). So a byte from 0x80 to 0x9F,
// which an 8-bit terminal obeys as a control, is sent only when the flag is set and the locale
// names UTF-8 or no character set at all.
#pragma once

#include <string_view>

#include "runtime/character_set.hpp"

namespace talvor::runtime {

// The locale variables of the environment, each null when it is not set.
struct LocaleVariables {
    const char* lc_all = nullptr;
    const char* lc_ctype = nullptr;
    const char* lang = nullptr;
};

// The character set that locale name `name` ("en_US.ISO-8859-15@euro") names by its codeset, the
// part after its '.' and before any '@', compared without regard to case, '-' or '_': UTF-8,
// Latin-1 (ISO-8859-1, latin1) or Latin-9 (ISO-8859-15, latin9). Every other codeset, and a
// name without one ("en_US"), is ASCII.
CharacterSet character_set_of_codeset(std::string_view name) noexcept;

// The locale in force is the first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
// Where there is none, or it is "C" or "POSIX", the terminal decides: UTF-8 when it says it
// takes UTF-8 (`terminal_takes_utf8`, its IUTF8 flag), ASCII otherwise. Where the locale names
// UTF-8 and the terminal has not said it takes it, UTF-8 without the glyphs whose sequence holds
// a C1 control. Any other locale gives its codeset's set, whatever the flag says.
CharacterSet terminal_character_set(const LocaleVariables& variables,
                                    bool terminal_takes_utf8) noexcept;

}  // namespace talvor::runtime
