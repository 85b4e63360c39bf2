// Console output: every line the program writes goes through print_line.
//
// Stream mode (standard output is not a terminal): the line's bytes go to standard output
// unchanged, except that every CR and every LF becomes CR LF, and the line ends with CR LF.
// Screen mode (standard output is a terminal): the same characters at the console layer's own
// cursor, wrapped at the terminal's width, control bytes acting on the cursor and every other
// byte shown as a glyph (runtime/screen.hpp). The mode is chosen once, by probe_console at
// start-up.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/character_set.hpp"
#include "runtime/strings.hpp"

namespace talvor::runtime {

struct ConsoleState {
    bool stdout_is_terminal = true;  // standard output is a terminal: screen mode
    bool stdin_is_terminal = true;   // standard input is a terminal
    // Columns of the screen: the terminal's width, 1 to 254 (80 in stream mode); also the line
    // width of fits_on_line.
    std::uint8_t screen_width = 80;
    // The character set in which the terminal takes the glyphs (screen mode).
    CharacterSet character_set = CharacterSet::utf8;
    // Screen-mode cursor column from 1; screen_width + 1 means the row is full.
    std::uint8_t cursor_column = 1;
    // Stream-mode column count from 1. Like the other columns it counts modulo 256.
    std::uint8_t stream_column = 1;
};

const ConsoleState& console_state() noexcept;

// Fills the console state: the mode, the width, the cursor. Cannot fail.
void probe_console() noexcept;

// Writes `text` and a line end. In stream mode a write that fails has the outcome that the
// platform layer's table of write failures gives its code, through
// platform::classify_write_failure: the table is `write_failures` in runtime/platform_posix.cpp
// and in runtime/platform_windows.cpp. When the outcome is a run-time error, the bytes before
// the failing one have been written, the rest of the line and its line end have not. Screen
// output cannot fail.
void print_line(std::string_view text);

// Writes a piece of a run-time report character by character, with write failures ignored,
// keeping the column count in step; report_line_end ends its line. (A write failure raises a
// run-time error only for print_line: these two write with failures ignored, so nothing throws.)
// NOLINTNEXTLINE(bugprone-exception-escape)
void write_report_text(std::string_view text) noexcept;
// NOLINTNEXTLINE(bugprone-exception-escape)
void report_line_end() noexcept;

// Exit step: leaves the terminal as the run found it.
void console_shutdown() noexcept;

// The steps of print_line, exposed for tests of the column rules.
namespace console_detail {
// Starts a new line first when the current one is not at its start and `length` bytes would
// not fit on it.
void fits_on_line(Count length);
void put_char(std::uint8_t b);
void new_line();
}  // namespace console_detail

}  // namespace talvor::runtime
