// The character set of the text screen the program was made for (code page 437): what each
// byte looks like when the screen shows it as a glyph.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/character_set.hpp"

namespace talvor::runtime {

// The Unicode character that shows byte `b`: 32 to 126 as themselves, 0 as a blank, and every
// other byte as its code page 437 symbol (1 as ☺, 8 as ◘, 27 as ←, 127 as ⌂, 128 as Ç, 255 as
// the no-break space). Each of them takes exactly one cell on a terminal.
char32_t glyph_character(std::uint8_t b) noexcept;

// The same character encoded in UTF-8: one to three bytes, never a control byte.
std::string_view glyph_utf8(std::uint8_t b) noexcept;

// What a terminal of character set `set` is sent to show byte `b`'s glyph in one cell: its
// UTF-8 sequence, its byte in an 8-bit set, or "?" where the set lacks the glyph. No set sends a
// byte below 32. Outside full UTF-8 no byte from 0x80 to 0x9F is sent either: an 8-bit terminal
// would obey it as a C1 control. In the 8-bit sets and ASCII a glyph is always one byte, never
// 127.
std::string_view glyph_bytes(std::uint8_t b, CharacterSet set) noexcept;

}  // namespace talvor::runtime
