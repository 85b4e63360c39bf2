// The Linux platform layer: what the run time needs from the system, in one place.
//
// - The tail area: the command text after the program name, rebuilt from the arguments.
// - The standard handles behind a narrow seam (Device), so that a test can replace the system
//   and make any write fail with any errno at any byte.
// - Start-up and exit steps of the process (the terminate handler, signals).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/code_page_437.hpp"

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
// The same from one text, as if it had been typed after the program name (cut to 126 bytes).
TailArea make_tail_area(std::string_view text) noexcept;

// The tail area of the current run; set by the run frame before the first statement.
const TailArea& tail_area() noexcept;
void set_tail_area(const TailArea& area) noexcept;

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;

// The process's standard handles, as the run time sees them.
class Device {
  public:
    virtual ~Device() = default;
    // One write(2) call: the number of bytes written, or −errno.
    virtual long write(int fd, const void* data, std::size_t size) noexcept = 0;
    // Blocks until `fd` accepts a write (after EAGAIN).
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

// The outcome of writing a block of bytes: how many were written before a failure, and the
// failure's errno (0 when all were written).
struct WriteOutcome {
    std::size_t written;
    int error;
};

// Writes all `size` bytes to `fd`, looping on short writes, retrying on EINTR and waiting out
// EAGAIN, so that nothing is lost. Stops at the first other failure.
WriteOutcome write_all(int fd, const void* data, std::size_t size) noexcept;

// A write failure that loses the byte and lets output go on: the disk or the file is full.
bool is_full_disk(int error) noexcept;
// The run-time error number for any other write failure.
std::uint16_t device_error_number(int error) noexcept;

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
