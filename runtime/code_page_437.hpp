// The character set of the text screen the program was made for (code page 437): what each
// byte looks like when the screen shows it as a glyph.
#pragma once

#include <cstdint>
#include <string_view>

namespace runtime {

// The Unicode character that shows byte `b`: 32 to 126 as themselves, 0 as a blank, and every
// other byte as its code page 437 symbol (1 as ☺, 8 as ◘, 27 as ←, 127 as ⌂, 128 as Ç, 255 as
// the no-break space). Each of them takes exactly one cell on a terminal.
char32_t glyph_character(std::uint8_t b) noexcept;

// The same character encoded in UTF-8: one to three bytes, never a control byte.
std::string_view glyph_utf8(std::uint8_t b) noexcept;

}  // namespace runtime
