// The Windows platform layer: a console program of the Win32 API.
//
// Standard output is either a console screen buffer (screen mode: the glyphs go out as UTF-16
// with WriteConsoleW, also through a handle for writing alone when the run has no console of
// its own) or anything else (stream mode: the bytes go out unchanged with WriteFile; on the
// console's input, which takes no output, they are dropped). A console that standard
// output reaches without read access (`> CON`) is drawn on as any other, through a handle of the
// run's own. The screen layer hands this layer its text as UTF-8 and its cursor operations as
// values; on a console this layer carries both out with the console's own functions, so that
// nothing depends on the console's code page or its handling of escape sequences. The device
// itself, on a seam of its own for the tests, is in runtime/windows_console.cpp; here are the
// Win32 calls behind that seam, the write-failure table, the tail area and the process steps.
#include "runtime/platform_windows.hpp"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <windows.h>

#include "error/error.hpp"
#include "runtime/code_page_437.hpp"
#include "runtime/control_bytes.hpp"
#include "runtime/platform_shared.hpp"
#include "runtime/windows_console.hpp"

namespace talvor::runtime::platform {
namespace {

HANDLE handle_of(int fd) noexcept {
    return ::GetStdHandle(fd == standard_input ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
}

// The console functions of Win32, as the device calls them.
class Win32Console final : public windows::Console {
  public:
    HANDLE standard_handle(DWORD which) noexcept override { return ::GetStdHandle(which); }
    DWORD file_type(HANDLE h) noexcept override { return ::GetFileType(h); }
    HANDLE open_active_screen_buffer() noexcept override {
        return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    }
    bool get_mode(HANDLE h, DWORD& mode) noexcept override {
        return ::GetConsoleMode(h, &mode) != 0;
    }
    bool set_mode(HANDLE h, DWORD mode) noexcept override { return ::SetConsoleMode(h, mode) != 0; }
    bool screen_buffer_info(HANDLE h, CONSOLE_SCREEN_BUFFER_INFO& info) noexcept override {
        return ::GetConsoleScreenBufferInfo(h, &info) != 0;
    }
    bool write(HANDLE h, const wchar_t* text, DWORD count, DWORD& written) noexcept override {
        return ::WriteConsoleW(h, text, count, &written, nullptr) != 0;
    }
    bool set_cursor_position(HANDLE h, COORD at) noexcept override {
        return ::SetConsoleCursorPosition(h, at) != 0;
    }
    bool fill_characters(HANDLE h, wchar_t c, DWORD length, COORD start) noexcept override {
        DWORD done = 0;
        return ::FillConsoleOutputCharacterW(h, c, length, start, &done) != 0;
    }
    bool fill_attributes(HANDLE h, WORD attributes, DWORD length, COORD start) noexcept override {
        DWORD done = 0;
        return ::FillConsoleOutputAttribute(h, attributes, length, start, &done) != 0;
    }
    long write_file(HANDLE h, const void* data, DWORD size) noexcept override {
        DWORD written = 0;
        if (::WriteFile(h, data, size, &written, nullptr) == 0) {
            const DWORD error = ::GetLastError();
            return -static_cast<long>(error == 0 || error > INT_MAX ? ERROR_GEN_FAILURE : error);
        }
        return static_cast<long>(written);
    }
    bool flush_input(HANDLE h) noexcept override { return ::FlushConsoleInputBuffer(h) != 0; }
    bool read_input(HANDLE h, INPUT_RECORD& record) noexcept override {
        DWORD read = 0;
        return ::ReadConsoleInputW(h, &record, 1, &read) != 0 && read == 1;
    }
};

// A test's device on a console in memory, set by use_as_system_device; nullptr in the program.
windows::ConsoleDevice* test_system_device = nullptr;

windows::ConsoleDevice& system_console_device() noexcept {
    if (test_system_device != nullptr) {
        return *test_system_device;
    }
    static Win32Console console;
    static windows::ConsoleDevice device(console);
    return device;
}

}  // namespace

void use_as_system_device(windows::ConsoleDevice& device) noexcept {
    test_system_device = &device;
}

// Ctrl-C (while input is processed), Ctrl-Break and closing the console: the modes are put
// back and the default action, the end of the process, follows.
BOOL WINAPI on_console_event(DWORD) noexcept {
    system_console_device().restore_modes();
    return FALSE;
}

Device& system_device() noexcept {
    return system_console_device();
}

namespace {

constexpr FailureOutcome lost = FailureOutcome::lost;
constexpr FailureOutcome run_time_error = FailureOutcome::run_time_error;

// The layer's write failures: every GetLastError code that a write treats apart, and a few of
// those that give the general device error (a closed pipe, a closed handle, a general failure).
// No code retries or waits: WriteFile on a blocking handle waits by itself, and on a full pipe in
// non-blocking mode, which takes nothing and reports no error, the device's write waits
// (runtime/windows_console.cpp) before any code is looked at.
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
        char byte = pair ? '\0' : drawn_symbol_byte(*p);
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
    // Standard output is chosen here, before anything is written, and kept for the run.
    system_console_device().start_up();
}

void exit_process() noexcept {
    system_console_device().restore_modes();
    ::ExitProcess(0);
}

void short_pause() noexcept {
    ::Sleep(100);
}

}  // namespace talvor::runtime::platform
