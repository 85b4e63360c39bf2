// The platform layer: what the run time needs from the system, in one place. One interface,
// two layers: POSIX (runtime/platform_posix.cpp) and Windows (runtime/platform_windows.cpp);
// the build picks one.
//
// - The tail area: the command text after the program name, rebuilt from the arguments.
// - The standard handles behind a narrow seam (Device), so that a test can replace the system
//   and make any write fail with any of the layer's error codes at any byte. The screen layer's
//   cursor operations go through the same seam, as values.
// - Start-up and exit steps of the process (the terminate handler, signals).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/character_set.hpp"

namespace talvor::runtime::platform {

// The text after the program name, at most 126 bytes, followed by a CR: 127 bytes in all.
struct TailArea {
    static constexpr std::size_t capacity = 126;
    std::array<char, capacity + 1> bytes{};
};

// The arguments after the program name joined with single blanks and cut to 126 bytes. Only
// the bytes that are kept are looked at: an argument list of any size costs no more work than
// 126 bytes of it.
TailArea make_tail_area(int argc, const char* const* argv) noexcept;
// (The Windows layer makes it from the wide arguments too: runtime/platform_windows.hpp.)
// The same from one text, as if it had been typed after the program name (cut to 126 bytes).
TailArea make_tail_area(std::string_view text) noexcept;

// The tail area of the current run; set by the run frame before the first statement.
const TailArea& tail_area() noexcept;
void set_tail_area(const TailArea& area) noexcept;

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;

// One of the cursor operations of the screen layer, as a value: each device carries it out in
// its own way (a terminal is sent its escape sequence, the Windows console gets the console
// functions' calls), so that no layer reads the cursor moves back out of the text it is given.
struct CursorOperation {
    enum class Kind : std::uint8_t {
        home,          // to the top row's first column
        clear_screen,  // blanks over the visible screen; the cursor stays where it is
        row_up,        // one row up; nothing at the top row
        row_down,      // one row down; nothing at the bottom row, which does not scroll
        to_column      // to column `column` of the cursor's row (at most the last column)
    };

    Kind kind;
    std::uint8_t column = 0;  // for to_column: from 1

    static constexpr CursorOperation home() noexcept { return {Kind::home}; }
    static constexpr CursorOperation clear_screen() noexcept { return {Kind::clear_screen}; }
    static constexpr CursorOperation row_up() noexcept { return {Kind::row_up}; }
    static constexpr CursorOperation row_down() noexcept { return {Kind::row_down}; }
    static constexpr CursorOperation to_column(std::uint8_t n) noexcept {
        return {Kind::to_column, n};
    }
};

// The process's standard handles, as the run time sees them.
class Device {
  public:
    virtual ~Device() = default;
    // One write call: the number of bytes written, or minus the platform's own error code (errno
    // on POSIX, GetLastError on Windows).
    virtual long write(int fd, const void* data, std::size_t size) noexcept = 0;
    // Carries out `operation` on the terminal `fd` (screen mode), after every byte written to it
    // before. Like screen output it cannot fail: where it writes (a terminal's sequence), an
    // interrupted write is made again, a busy terminal waited for, and any other failure drops
    // the rest.
    virtual void cursor(int fd, CursorOperation operation) noexcept = 0;
    // Blocks until `fd` accepts a write (after a failure whose outcome is wait_writable).
    virtual void wait_writable(int fd) noexcept = 0;
    virtual bool is_terminal(int fd) noexcept = 0;
    // The terminal's width in columns, 0 when it cannot be read.
    virtual int terminal_columns(int fd) noexcept = 0;
    // The character set in which the terminal on `fd` takes the glyphs.
    virtual CharacterSet terminal_character_set(int fd) noexcept = 0;
    // The key prompt's wait: discards typed-ahead input, reads one key without echo, with
    // canonical input and signal keys off (Ctrl-C is a key), drops whatever came with it, and
    // restores the terminal settings, also when SIGTERM, SIGHUP, SIGINT or SIGQUIT ends it.
    virtual void wait_for_key() noexcept = 0;
};

// The real system. device() returns it unless a test has installed another one.
Device& system_device() noexcept;
Device& device() noexcept;
// Installs `replacement` (nullptr restores the real system). For tests.
void set_device(Device* replacement) noexcept;

// What a failed write leads to. Each layer maps its own error codes to these in one table,
// which classify_write_failure and known_write_failures both read.
enum class FailureOutcome {
    retry,          // interrupted before anything was written: the write is made again
    wait_writable,  // the device is busy: wait until it takes a write, then write again
    lost,           // the byte is lost silently and output goes on (a full disk)
    run_time_error  // the run-time error `error_number`
};

struct WriteFailure {
    FailureOutcome outcome;
    std::uint16_t error_number;  // for run_time_error, 0 otherwise
};

// The outcome of the write failure `error` (a code of this layer, as Device::write reports it).
WriteFailure classify_write_failure(int error) noexcept;

// The code that a write counts as when it makes no progress (returns 0 for a non-empty block)
// and reports no error of its own.
int no_progress_error() noexcept;

// The failure codes that this layer knows by name, its table's rows: every code that
// classify_write_failure treats apart, and a few of those that give the general device error.
struct NamedError {
    int code;
    const char* name;
};
std::span<const NamedError> known_write_failures() noexcept;

// The outcome of writing a block of bytes: how many were written before a failure, and the
// failure's code (0 when all were written).
struct WriteOutcome {
    std::size_t written;
    int error;
};

// Writes all `size` bytes to `fd`, looping on short writes, retrying and waiting as the
// failure's outcome says, so that nothing is lost. Stops at the first other failure.
WriteOutcome write_all(int fd, const void* data, std::size_t size) noexcept;

// Process start-up: whatever goes wrong ends the run with status 0, and a closed pipe or a
// file-size limit becomes a write failure instead of a signal. (The run frame sets the
// floating-point environment itself, at start-up and after every error.)
void start_up_process() noexcept;

// Ends the process with exit status 0, at once (_exit: no exit handlers, no unwinding). A
// coverage build writes its counters first.
[[noreturn]] void exit_process() noexcept;

// A pause of about a tenth of a second (the key prompt's).
void short_pause() noexcept;

}  // namespace talvor::runtime::platform
