// Screen mode: the console layer's text screen on a terminal that is written through standard
// output.
//
// The terminal's visible rows are the text window. The layer keeps its own cursor column and
// does its own wrapping, so the column count is exact whatever the terminal's own wrapping
// does. Every byte of the text takes one cell: a glyph is sent as its code page 437 character
// in the terminal's character set (UTF-8, UTF-8 without C1 bytes, Latin-1 or Latin-9, or ASCII;
// runtime/code_page_437.hpp), or as "?" where that set lacks it, and no byte of the text ever
// reaches the terminal raw unless it is printable ASCII. Only a terminal of full UTF-8 is sent
// bytes from 0x80 to 0x9F (inside its glyphs' sequences): the others would obey such a byte as
// a C1 control.
// The only control bytes in the text the terminal receives are the layer's own: CR LF for a new
// row and BEL for the bell. Home, clear and the cursor moves (runtime/control_bytes.hpp) are
// the device's cursor operations (platform::CursorOperation), which a terminal receives as
// its CSI sequences. So a text from outside cannot change the terminal's title, colours, modes
// or clipboard.
//
// Screen output cannot fail: an interrupted write is retried, a busy terminal is waited for,
// and any other failed write is dropped.
#pragma once

#include <cstdint>

#include "runtime/console.hpp"

namespace talvor::runtime::screen {

// The widest screen: screen_width + 1, the column of a full row, must fit in 8 bits.
inline constexpr std::uint8_t max_screen_width = 254;
// The width taken when the terminal's width cannot be read or reads as 0 (a pseudo-terminal
// that nobody has sized).
inline constexpr std::uint8_t default_screen_width = 80;

// screen_width for a terminal `columns` wide (0 when its width cannot be read).
std::uint8_t screen_width_for(int columns) noexcept;

// Draws byte `b` at the cursor of `state` (its cursor_column on a screen screen_width wide).
// What is drawn is sent by flush; a bell is sent at once, by a write of its own.
void put_char(ConsoleState& state, std::uint8_t b) noexcept;

// Sends what has been drawn. A line that fits on the row and holds no byte below 32 goes out
// in one write call.
void flush() noexcept;

// Forgets what has been drawn and not yet sent (a new run).
void discard() noexcept;

}  // namespace talvor::runtime::screen
