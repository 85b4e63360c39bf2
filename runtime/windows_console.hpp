// The Windows device on a seam of its own: every console function that the Windows layer calls
// goes through a Console, so that a test can drive the device in memory against a console of
// its own (the real one, Win32Console in runtime/platform_windows.cpp, calls Win32). The device
// chooses once, at start-up, where standard output goes and how; the choice, the drawing of text
// and the cursor operations are here (runtime/windows_console.cpp).
#pragma once

#include <cstddef>

#include <windows.h>

#include "runtime/platform.hpp"

namespace talvor::runtime::platform::windows {

// The calls of the Win32 API that the Windows device makes, each with the meaning of its Win32
// function. A failure is false (or INVALID_HANDLE_VALUE, or a negative result), as the function
// reports it.
class Console {
  public:
    virtual ~Console() = default;
    virtual HANDLE standard_handle(DWORD which) noexcept = 0;  // GetStdHandle
    virtual DWORD file_type(HANDLE h) noexcept = 0;            // GetFileType
    // CreateFileW("CONOUT$", GENERIC_READ | GENERIC_WRITE, ...): the console's active screen
    // buffer, a handle of the run's own; INVALID_HANDLE_VALUE when there is none.
    virtual HANDLE open_active_screen_buffer() noexcept = 0;
    virtual bool get_mode(HANDLE h, DWORD& mode) noexcept = 0;  // GetConsoleMode
    virtual bool set_mode(HANDLE h, DWORD mode) noexcept = 0;   // SetConsoleMode
    // GetConsoleScreenBufferInfo
    virtual bool screen_buffer_info(HANDLE h, CONSOLE_SCREEN_BUFFER_INFO& info) noexcept = 0;
    // WriteConsoleW
    virtual bool write(HANDLE h, const wchar_t* text, DWORD count, DWORD& written) noexcept = 0;
    virtual bool set_cursor_position(HANDLE h, COORD at) noexcept = 0;  // SetConsoleCursorPosition
    // FillConsoleOutputCharacterW and FillConsoleOutputAttribute
    virtual bool fill_characters(HANDLE h, wchar_t c, DWORD length, COORD start) noexcept = 0;
    virtual bool fill_attributes(HANDLE h, WORD attributes, DWORD length, COORD start) noexcept = 0;
    // WriteFile: the number of bytes written, or minus GetLastError's code.
    virtual long write_file(HANDLE h, const void* data, DWORD size) noexcept = 0;
    virtual bool flush_input(HANDLE h) noexcept = 0;  // FlushConsoleInputBuffer
    virtual bool read_input(HANDLE h, INPUT_RECORD& record) noexcept = 0;  // ReadConsoleInputW, one
    // Sleep: the pause of a write on a full pipe in non-blocking mode. The one call with a body
    // here, the system's own, so that a console in memory that never meets such a pipe needs
    // none of its own.
    virtual void sleep(DWORD milliseconds) noexcept { ::Sleep(milliseconds); }
};

// The pauses of a write on a full pipe in non-blocking mode (ConsoleDevice::wait_writable): the
// first, and the longest, which every later pause of the same wait keeps.
inline constexpr DWORD first_pipe_pause_ms = 1;
inline constexpr DWORD longest_pipe_pause_ms = 50;

// Where the run's standard output goes, chosen once at start-up.
struct Output {
    enum class Kind : unsigned char {
        stream,     // not a console: the bytes as they are, with WriteFile
        screen,     // a console screen buffer: drawn with the console's functions
        discarded,  // a console on which nothing can be shown: the bytes count as written
        // A console reached through a handle for writing alone, with no console of the run's
        // own to open (a detached process): its text drawn with WriteConsoleW through that
        // handle, which allows no cursor operation and no mode to be read or set.
        text_only,
    };
    Kind kind = Kind::stream;
    // The handle that the run writes to, sets modes on and moves the cursor of: standard output's
    // own, or, for a console that standard output reaches without read access, the run's own
    // handle of the console's active screen buffer.
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool own_handle = false;
    // A stream that is a pipe (GetFileType): one in non-blocking mode takes nothing while it
    // is full, and the write waits for room.
    bool pipe = false;
};

// The choice: a handle on which GetConsoleMode works is a screen buffer when
// GetConsoleScreenBufferInfo works on it too, else the console's input (`> CONIN$`), on which
// nothing is shown. A character device on which both fail but a WriteConsoleW of no characters
// works is the console opened for writing only (`> CON`, `> CONOUT$`, a parent's CreateFile of
// CONOUT$ with GENERIC_WRITE alone): the run draws on the active screen buffer through a handle
// of its own; when it has no console of its own to open (a detached process), it writes its
// text through the handle it was given (text_only). Everything else (NUL, a file, a pipe, a
// serial port, a printer) is a stream.
Output choose_output(Console& console) noexcept;

// How many of the `size` bytes of UTF-8 at `data` (size > 0) go out in one WriteConsoleW: at
// most `most`, cut before a continuation byte, so that a character is never split between two
// writes. Never 0: bytes with no character start among the first `most` are not UTF-8 text, and
// go out `most` at a time (each becomes U+FFFD).
std::size_t console_chunk_size(const char* data, std::size_t size, std::size_t most) noexcept;

// The screen layer's text (UTF-8) on a screen buffer, as UTF-16, 1024 characters at most in one
// WriteConsoleW. A write that takes fewer characters than it was given is followed by one with
// the rest; when a write fails or takes none, the rest of the text is dropped, as screen output
// is dropped on a failure.
void write_console_text(Console& console, HANDLE h, const char* data, std::size_t size) noexcept;

// The screen layer's cursor operations on a screen buffer, inside its window: the cursor stops at
// the window's top and bottom rows and at its last column, and clearing blanks the window's cells
// in the current colours, the cursor staying where it is. When the buffer's state cannot be read
// nothing happens; a call that fails is not made again.
void carry_out(Console& console, HANDLE h, CursorOperation operation) noexcept;

// The Windows device on a Console.
class ConsoleDevice final : public Device {
  public:
    explicit ConsoleDevice(Console& console) noexcept : console_(console) {}

    // Chooses standard output (once: later calls keep the first choice) and, on a screen buffer,
    // defers the console's wrap at the end of a row: the screen layer sends a new row itself.
    // The mode as it was is kept for restore_modes.
    void start_up() noexcept;
    // The modes that the run changed, as they were: on every way out, the Ctrl handler's too.
    void restore_modes() noexcept;
    // Standard output as chosen (chosen now if start_up has not run).
    const Output& output() noexcept;

    // On a stream, one WriteFile; on a pipe, again after a pause (wait_writable) for as long as
    // WriteFile succeeds with nothing written, as a full pipe in non-blocking mode answers.
    long write(int fd, const void* data, std::size_t size) noexcept override;
    void cursor(int fd, CursorOperation operation) noexcept override;
    // One pause before a full pipe is tried again: nothing tells when a pipe in non-blocking
    // mode has room, so each pause of one wait is twice the one before, from
    // first_pipe_pause_ms up to longest_pipe_pause_ms.
    void wait_writable(int fd) noexcept override;
    bool is_terminal(int fd) noexcept override;
    int terminal_columns(int fd) noexcept override;
    CharacterSet terminal_character_set(int fd) noexcept override;
    void wait_for_key() noexcept override;

  private:
    void restore_input_mode() noexcept;

    Console& console_;
    Output output_{};
    bool chosen_ = false;
    DWORD output_mode_ = 0;
    volatile LONG output_mode_saved_ = 0;
    DWORD input_mode_ = 0;
    volatile LONG input_mode_saved_ = 0;
    DWORD pipe_pause_ = 0;  // the last pause of the wait going on, 0 when none is
};

}  // namespace talvor::runtime::platform::windows
