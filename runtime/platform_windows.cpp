// The Windows platform layer: a console program of the Win32 API.
//
// Standard output is either a console screen buffer (screen mode: the glyphs go out as UTF-16
// with WriteConsoleW) or anything else (stream mode: the bytes go out unchanged with WriteFile;
// on the console's input, which takes no output, they are dropped). The screen layer hands this
// layer its text as UTF-8 and its cursor operations as values; on a console this layer carries
// both out with the console's own functions, so that nothing depends on the console's code page
// or its handling of escape sequences.
#include "runtime/platform_windows.hpp"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <windows.h>

#include "error/error.hpp"
#include "runtime/control_bytes.hpp"
#include "runtime/platform_shared.hpp"

namespace talvor::runtime::platform {
namespace {

HANDLE handle_of(int fd) noexcept {
    return ::GetStdHandle(fd == standard_input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
}

// A handle of the console: its input or one of its screen buffers (GetConsoleMode works on
// both).
bool is_console(HANDLE h) noexcept {
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

// A console screen buffer: what the screen layer can draw on. A handle of the console's input
// (`talvor 255 > CONIN$`) is a console too, but not this: its mode bits mean other things (0x2
// there is line input, not wrapping at the end of a row), and nothing can be shown on it.
bool is_screen_buffer(HANDLE h) noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return is_console(h) && ::GetConsoleScreenBufferInfo(h, &info) != 0;
}

// The console modes as the run found them, put back on every way out.
struct SavedModes {
    DWORD output_mode = 0;
    bool output_saved = false;
    DWORD input_mode = 0;
    volatile LONG input_saved = 0;
};
SavedModes saved;

void restore_output_mode() noexcept {
    if (saved.output_saved) {
        ::SetConsoleMode(handle_of(standard_output), saved.output_mode);
        saved.output_saved = false;
    }
}

void restore_input_mode() noexcept {
    if (::InterlockedExchange(&saved.input_saved, 0) != 0) {
        ::SetConsoleMode(handle_of(standard_input), saved.input_mode);
    }
}

// Ctrl-C (while input is processed), Ctrl-Break and closing the console: the modes are put
// back and the default action, the end of the process, follows.
BOOL WINAPI on_console_event(DWORD) noexcept {
    restore_input_mode();
    restore_output_mode();
    return FALSE;
}

// The screen layer's text on a console screen buffer: UTF-8, turned into UTF-16. At most 1024
// bytes go out in one WriteConsoleW, cut before a continuation byte, so that a character is
// never split between two writes.
void write_console_text(HANDLE h, const char* data, std::size_t size) noexcept {
    wchar_t wide[1024];
    constexpr std::size_t most = sizeof wide / sizeof wide[0];
    while (size > 0) {
        std::size_t n = size < most ? size : most;
        while (n < size && n > 0 && (static_cast<unsigned char>(data[n]) & 0xC0) == 0x80) {
            --n;
        }
        const int count = ::MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(n), wide,
                                                static_cast<int>(most));
        if (count > 0) {
            DWORD written = 0;
            ::WriteConsoleW(h, wide, static_cast<DWORD>(count), &written, nullptr);
        }
        data += n;
        size -= n;
    }
}

// The screen layer's cursor operations on a console screen buffer, inside its window: the
// cursor stops at the window's top and bottom rows and at its last column, and clearing blanks
// the window's cells in the current colours.
void carry_out(HANDLE h, CursorOperation operation) noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(h, &info) == 0) {
        return;
    }
    const SMALL_RECT window = info.srWindow;
    COORD at = info.dwCursorPosition;
    switch (operation.kind) {
        case CursorOperation::Kind::home:
            at = {window.Left, window.Top};
            break;
        case CursorOperation::Kind::clear_screen: {
            const auto width = static_cast<DWORD>(window.Right - window.Left + 1);
            for (SHORT row = window.Top; row <= window.Bottom; ++row) {
                DWORD done = 0;
                const COORD start{window.Left, row};
                ::FillConsoleOutputCharacterW(h, L' ', width, start, &done);
                ::FillConsoleOutputAttribute(h, info.wAttributes, width, start, &done);
            }
            return;
        }
        case CursorOperation::Kind::row_up:
            if (at.Y > window.Top) {
                --at.Y;
            }
            break;
        case CursorOperation::Kind::row_down:
            if (at.Y < window.Bottom) {
                ++at.Y;
            }
            break;
        case CursorOperation::Kind::to_column:
            at.X =
                static_cast<SHORT>(window.Left + (operation.column > 0 ? operation.column - 1 : 0));
            if (at.X > window.Right) {
                at.X = window.Right;
            }
            break;
    }
    ::SetConsoleCursorPosition(h, at);
}

class SystemDevice final : public Device {
  public:
    long write(int fd, const void* data, std::size_t size) noexcept override {
        const HANDLE h = handle_of(fd);
        if (is_console(h)) {
            // Output to a console cannot fail. On the console's input nothing is written at all:
            // the bytes count as written and are dropped, as on a console that has gone, so
            // that the run goes on as with any other output and nothing reports a failure. (A
            // failure instead would be lost byte by byte, or a device error, for a handle that
            // was never a place to write to.)
            if (is_screen_buffer(h)) {
                write_console_text(h, static_cast<const char*>(data), size);
            }
            return static_cast<long>(size);
        }
        const DWORD chunk = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (::WriteFile(h, data, chunk, &written, nullptr) == 0) {
            const DWORD error = ::GetLastError();
            return -static_cast<long>(error == 0 || error > INT_MAX ? ERROR_GEN_FAILURE : error);
        }
        return static_cast<long>(written);
    }

    // Only a console screen buffer has a cursor to move: anywhere else (the console's input,
    // which takes no output) nothing happens, as write drops the bytes there.
    void cursor(int fd, CursorOperation operation) noexcept override {
        const HANDLE h = handle_of(fd);
        if (is_screen_buffer(h)) {
            carry_out(h, operation);
        }
    }

    // WriteFile on a blocking handle waits by itself: no failure asks for this.
    void wait_writable(int) noexcept override {}

    // Standard output is a terminal when the screen layer can draw on it: a console screen
    // buffer. Standard input is one when it is the console's (the key prompt reads it).
    bool is_terminal(int fd) noexcept override {
        const HANDLE h = handle_of(fd);
        return fd == standard_input ? is_console(h) : is_screen_buffer(h);
    }

    int terminal_columns(int fd) noexcept override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (::GetConsoleScreenBufferInfo(handle_of(fd), &info) == 0) {
            return 0;
        }
        return info.srWindow.Right - info.srWindow.Left + 1;
    }

    // The screen layer's UTF-8 is turned into UTF-16 here: every glyph reaches the console.
    CharacterSet terminal_character_set(int) noexcept override { return CharacterSet::utf8; }

    void wait_for_key() noexcept override;
};

// A key that was pressed: a character, or a key of its own (an arrow, a function key), but not
// a shift, control or alt key alone.
bool is_key_press(const INPUT_RECORD& record) noexcept {
    if (record.EventType != KEY_EVENT || record.Event.KeyEvent.bKeyDown == 0) {
        return false;
    }
    switch (record.Event.KeyEvent.wVirtualKeyCode) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
        case VK_LWIN:
        case VK_RWIN:
            return false;
        default:
            return true;
    }
}

void SystemDevice::wait_for_key() noexcept {
    const HANDLE in = handle_of(standard_input);
    DWORD mode = 0;
    if (::GetConsoleMode(in, &mode) == 0) {
        return;
    }
    saved.input_mode = mode;
    ::InterlockedExchange(&saved.input_saved, 1);
    ::FlushConsoleInputBuffer(in);
    ::SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                    ENABLE_PROCESSED_INPUT));
    INPUT_RECORD record{};
    DWORD read = 0;
    while (::ReadConsoleInputW(in, &record, 1, &read) != 0 && read == 1 && !is_key_press(record)) {
    }
    // The rest of what came with the key (its release, a repeat) is dropped too.
    ::FlushConsoleInputBuffer(in);
    restore_input_mode();
}

}  // namespace

Device& system_device() noexcept {
    static SystemDevice system;
    return system;
}

namespace {

constexpr FailureOutcome lost = FailureOutcome::lost;
constexpr FailureOutcome run_time_error = FailureOutcome::run_time_error;

// The layer's write failures: every GetLastError code that a write treats apart, and a few of
// those that give the general device error (a closed pipe, a closed handle, a general failure).
// No code retries or waits: WriteFile on a blocking handle waits by itself.
constexpr WriteFailureRow write_failures[] = {
    {ERROR_DISK_FULL, "ERROR_DISK_FULL", lost, 0},
    {ERROR_HANDLE_DISK_FULL, "ERROR_HANDLE_DISK_FULL", lost, 0},
    {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION", run_time_error,
     error_number::permission_denied},
    {ERROR_LOCK_VIOLATION, "ERROR_LOCK_VIOLATION", run_time_error, error_number::permission_denied},
    {ERROR_WRITE_PROTECT, "ERROR_WRITE_PROTECT", run_time_error, error_number::permission_denied},
    {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED", run_time_error, error_number::permission_denied},
    {ERROR_BAD_UNIT, "ERROR_BAD_UNIT", run_time_error, error_number::device_unavailable},
    {ERROR_DEV_NOT_EXIST, "ERROR_DEV_NOT_EXIST", run_time_error, error_number::device_unavailable},
    {ERROR_OUT_OF_PAPER, "ERROR_OUT_OF_PAPER", run_time_error, error_number::out_of_paper},
    {ERROR_WRITE_FAULT, "ERROR_WRITE_FAULT", run_time_error, error_number::device_fault},
    // A disk is not ready; a printer or another character device times out.
    {ERROR_NOT_READY, "ERROR_NOT_READY", run_time_error, error_number::disk_not_ready, true,
     error_number::device_timeout},
    {ERROR_UNRECOGNIZED_MEDIA, "ERROR_UNRECOGNIZED_MEDIA", run_time_error,
     error_number::disk_media_error},
    {ERROR_WRONG_DISK, "ERROR_WRONG_DISK", run_time_error, error_number::disk_media_error},
    {ERROR_BROKEN_PIPE, "ERROR_BROKEN_PIPE", run_time_error, error_number::device_io_error},
    {ERROR_NO_DATA, "ERROR_NO_DATA", run_time_error, error_number::device_io_error},
    {ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE", run_time_error, error_number::device_io_error},
    {ERROR_GEN_FAILURE, "ERROR_GEN_FAILURE", run_time_error, error_number::device_io_error},
};

}  // namespace

WriteFailure classify_write_failure(int error) noexcept {
    const WriteFailureRow& row = row_of(write_failures, error, other_write_failure);
    // The kind of device is asked only for a code whose outcome depends on it.
    return failure_of(row, row.depends_on_device_kind &&
                               ::GetFileType(handle_of(standard_output)) == FILE_TYPE_CHAR);
}

// A write that succeeds with nothing written for a non-empty block: a general failure.
int no_progress_error() noexcept {
    return ERROR_GEN_FAILURE;
}

std::span<const NamedError> known_write_failures() noexcept {
    static const auto known = names_of(write_failures);
    return known;
}

namespace {

// The bytes below 32 that do something on the screen instead of showing their symbol: the bell,
// tab, line feed, home, clear, carriage return and the four cursor moves.
bool acts_on_screen(std::uint8_t b) noexcept {
    return control_byte::acts_on_screen(b);
}

// The command-text byte of a typed symbol that the screen draws for one of the bytes 1 to 31
// and 127 (☺ for 1, ◘ for 8, ← for 27, ⌂ for 127, as glyph_character draws them): that byte, so
// that the screen shows what was typed. Windows' code page 437 has control characters at those
// bytes, not the symbols, and has no byte for the symbols. The symbol of a byte that acts gives
// '?': a typed character never becomes a line end, a tab or a cursor move. 0 when `c` is none
// of these symbols.
char drawn_symbol_byte(wchar_t c) noexcept {
    for (unsigned b = 1; b <= 127; b = b == 31 ? 127 : b + 1) {  // 1 to 31, then 127
        const auto byte = static_cast<std::uint8_t>(b);
        if (glyph_character(byte) == static_cast<char32_t>(c)) {
            return acts_on_screen(byte) ? '?' : static_cast<char>(byte);
        }
    }
    return 0;
}

// Each character of a wide argument in code page 437, one '?' for a character that the code
// page lacks (a surrogate pair is one character); a symbol that the screen draws for a byte
// below 32 or for 127 is that byte (drawn_symbol_byte).
std::size_t copy_in_code_page_437(std::span<char> room, const wchar_t* argument) noexcept {
    std::size_t length = 0;
    for (const wchar_t* p = argument; *p != L'\0' && length < room.size();) {
        const bool pair = *p >= 0xD800 && *p <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF;
        const int units = pair ? 2 : 1;
        char byte = pair ? 0 : drawn_symbol_byte(*p);
        if (byte == 0) {
            byte = '?';
            BOOL used_default = FALSE;
            char converted[8];
            const int n = ::WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, p, units, converted,
                                                sizeof converted, "?", &used_default);
            if (n == 1 && used_default == FALSE) {
                byte = converted[0];
            }
        }
        room[length++] = byte;
        p += units;
    }
    return length;
}

}  // namespace

// Joined and cut as the narrow arguments are.
TailArea make_tail_area(int argc, const wchar_t* const* argv) noexcept {
    return join_arguments(argc, argv, copy_in_code_page_437);
}

void start_up_process() noexcept {
    // Whatever goes wrong, the run ends with status 0: no dialog, no abort.
    std::set_terminate(exit_process);
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
    // A console wraps as soon as its last column is written; the screen layer's rows need the
    // wrap deferred to the next glyph, which the screen layer itself sends as a new row.
    const HANDLE out = handle_of(standard_output);
    DWORD mode = 0;
    if (!saved.output_saved && is_screen_buffer(out) && ::GetConsoleMode(out, &mode) != 0) {
        saved.output_mode = mode;
        saved.output_saved = true;
        ::SetConsoleMode(
            out, (mode | ENABLE_PROCESSED_OUTPUT) & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT));
    }
}

void exit_process() noexcept {
    restore_input_mode();
    restore_output_mode();
    ::ExitProcess(0);
}

void short_pause() noexcept {
    ::Sleep(100);
}

}  // namespace talvor::runtime::platform
