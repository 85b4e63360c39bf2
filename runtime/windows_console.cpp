// The Windows device: standard output chosen once at start-up, the screen layer's text and cursor
// operations carried out with the console's functions, all through a Console
// (runtime/windows_console.hpp).
#include "runtime/windows_console.hpp"

#include <climits>

namespace talvor::runtime::platform::windows {
namespace {

bool is_valid(HANDLE h) noexcept {
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

bool is_continuation(char byte) noexcept {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Writes all `count` characters, again and again while a write takes some of them. False when a
// write fails or takes none.
bool write_all_characters(Console& console, HANDLE h, const wchar_t* text, DWORD count) noexcept {
    while (count > 0) {
        DWORD written = 0;
        if (!console.write(h, text, count, written) || written == 0) {
            return false;
        }
        if (written > count) {
            written = count;
        }
        text += written;
        count -= written;
    }
    return true;
}

}  // namespace

Output choose_output(Console& console) noexcept {
    const HANDLE h = console.standard_handle(STD_OUTPUT_HANDLE);
    if (!is_valid(h)) {
        // Writes fail on it as on any closed handle.
        return {Output::Kind::stream, h, false};
    }
    DWORD mode = 0;
    if (console.get_mode(h, mode)) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        return {
            console.screen_buffer_info(h, info) ? Output::Kind::screen : Output::Kind::discarded, h,
            false};
    }
    // GetConsoleMode and GetConsoleScreenBufferInfo need read access, which a console opened for
    // writing alone lacks; a WriteConsoleW of nothing works on it, and on nothing but a console.
    DWORD written = 0;
    const DWORD type = console.file_type(h);
    if (type != FILE_TYPE_CHAR || !console.write(h, L"", 0, written)) {
        return {Output::Kind::stream, h, false, type == FILE_TYPE_PIPE};
    }
    // Its bytes must not reach the console as bytes, which it would act on (an escape sequence,
    // a control character): the run draws on the console as on any other, through a handle of
    // its own with read access. A run with no console of its own (a detached process) can open
    // none, and writes its text as glyphs through the handle it was given.
    const HANDLE own = console.open_active_screen_buffer();
    if (!is_valid(own)) {
        return {Output::Kind::text_only, h, false};
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return {console.screen_buffer_info(own, info) ? Output::Kind::screen : Output::Kind::discarded,
            own, true};
}

std::size_t console_chunk_size(const char* data, std::size_t size, std::size_t most) noexcept {
    const std::size_t n = size < most ? size : most;
    std::size_t cut = n;
    while (cut < size && cut > 0 && is_continuation(data[cut])) {
        --cut;
    }
    return cut > 0 ? cut : n;
}

void write_console_text(Console& console, HANDLE h, const char* data, std::size_t size) noexcept {
    // One UTF-16 unit at most for each byte (a 4-byte character is 2 units): a chunk of `most`
    // bytes always fits.
    wchar_t wide[1024];
    constexpr std::size_t most = sizeof wide / sizeof wide[0];
    while (size > 0) {
        const std::size_t n = console_chunk_size(data, size, most);
        const int count = ::MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(n), wide,
                                                static_cast<int>(most));
        if (count > 0 && !write_all_characters(console, h, wide, static_cast<DWORD>(count))) {
            return;
        }
        data += n;
        size -= n;
    }
}

void carry_out(Console& console, HANDLE h, CursorOperation operation) noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!console.screen_buffer_info(h, info)) {
        return;
    }
    const SMALL_RECT window = info.srWindow;
    COORD at = info.dwCursorPosition;
    switch (operation.kind) {
        case CursorOperation::Kind::home:
            at = {window.Left, window.Top};
            break;
        case CursorOperation::Kind::clear_screen: {
            // DWORD and int are both 32 bits here (the check takes unsigned long for the wider
            // type), and the difference of two SHORTs plus one cannot overflow an int.
            // NOLINTNEXTLINE(bugprone-misplaced-widening-cast)
            const auto width = static_cast<DWORD>(window.Right - window.Left + 1);
            for (SHORT row = window.Top; row <= window.Bottom; ++row) {
                const COORD start{window.Left, row};
                console.fill_characters(h, L' ', width, start);
                console.fill_attributes(h, info.wAttributes, width, start);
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
    console.set_cursor_position(h, at);
}

const Output& ConsoleDevice::output() noexcept {
    if (!chosen_) {
        output_ = choose_output(console_);
        chosen_ = true;
    }
    return output_;
}

void ConsoleDevice::start_up() noexcept {
    const Output& out = output();
    DWORD mode = 0;
    if (out.kind == Output::Kind::screen && output_mode_saved_ == 0 &&
        console_.get_mode(out.handle, mode)) {
        output_mode_ = mode;
        ::InterlockedExchange(&output_mode_saved_, 1);
        // A console wraps as soon as its last column is written; the screen layer's rows need
        // the wrap deferred to the next glyph, which the screen layer itself sends as a new row.
        console_.set_mode(out.handle, (mode | ENABLE_PROCESSED_OUTPUT) &
                                          ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT));
    }
}

void ConsoleDevice::restore_input_mode() noexcept {
    if (::InterlockedExchange(&input_mode_saved_, 0) != 0) {
        console_.set_mode(console_.standard_handle(STD_INPUT_HANDLE), input_mode_);
    }
}

void ConsoleDevice::restore_modes() noexcept {
    restore_input_mode();
    if (::InterlockedExchange(&output_mode_saved_, 0) != 0) {
        console_.set_mode(output_.handle, output_mode_);
    }
}

long ConsoleDevice::write(int fd, const void* data, std::size_t size) noexcept {
    const Output& out = output();
    if (fd != standard_output) {
        return -long{ERROR_INVALID_HANDLE};
    }
    switch (out.kind) {
        case Output::Kind::screen:
        case Output::Kind::text_only:
            // Output to a console cannot fail.
            write_console_text(console_, out.handle, static_cast<const char*>(data), size);
            return static_cast<long>(size);
        case Output::Kind::discarded:
            // On the console's input nothing is written at all: the bytes count as written and
            // are dropped, as on a console that has gone, so that the run goes on as with any
            // other output and nothing reports a failure. (A failure instead would be lost byte
            // by byte, or a device error, for a handle that was never a place to write to.)
            return static_cast<long>(size);
        case Output::Kind::stream:
            break;
    }
    const DWORD chunk = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
    long n = console_.write_file(out.handle, data, chunk);
    // A pipe in non-blocking mode (PIPE_NOWAIT) that is full takes nothing, and WriteFile
    // succeeds with 0 bytes written. The write waits for room, as WriteFile on a blocking pipe
    // does: it is made again after a pause until bytes go or the pipe fails (its reader has
    // gone). On any other handle 0 bytes is no progress, which write_all takes as a failure.
    while (n == 0 && chunk > 0 && out.pipe) {
        wait_writable(fd);
        n = console_.write_file(out.handle, data, chunk);
    }
    pipe_pause_ = 0;
    if (n < 0 && (n == LONG_MIN || -n > INT_MAX)) {
        return -long{ERROR_GEN_FAILURE};
    }
    return n;
}

// Only a screen buffer has a cursor to move: anywhere else nothing happens, as write drops the
// bytes on a console that shows nothing. A console reached through a handle for writing alone
// (text_only) allows no cursor call: home, clear and the four moves leave its cursor where the
// text put it and erase nothing.
void ConsoleDevice::cursor(int fd, CursorOperation operation) noexcept {
    const Output& out = output();
    if (fd == standard_output && out.kind == Output::Kind::screen) {
        carry_out(console_, out.handle, operation);
    }
}

// WriteFile on a blocking handle waits by itself, and no failure asks for this; a full pipe in
// non-blocking mode is waited for here, from write.
void ConsoleDevice::wait_writable(int) noexcept {
    if (pipe_pause_ == 0) {
        pipe_pause_ = first_pipe_pause_ms;
    } else {
        pipe_pause_ =
            pipe_pause_ > longest_pipe_pause_ms / 2 ? longest_pipe_pause_ms : 2 * pipe_pause_;
    }
    console_.sleep(pipe_pause_);
}

// Standard output is a terminal when the screen layer can draw on it: a screen buffer, or a
// console reached through a handle for writing alone. Standard input is one when it is the
// console's (the key prompt reads it).
bool ConsoleDevice::is_terminal(int fd) noexcept {
    if (fd == standard_input) {
        DWORD mode = 0;
        const HANDLE in = console_.standard_handle(STD_INPUT_HANDLE);
        return is_valid(in) && console_.get_mode(in, mode);
    }
    const Output::Kind kind = output().kind;
    return kind == Output::Kind::screen || kind == Output::Kind::text_only;
}

// A console reached through a handle for writing alone has no width to read: 0, and the screen
// layer takes 80 columns.
int ConsoleDevice::terminal_columns(int fd) noexcept {
    const Output& out = output();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (fd != standard_output || out.kind != Output::Kind::screen ||
        !console_.screen_buffer_info(out.handle, info)) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// The screen layer's UTF-8 is turned into UTF-16 here: every glyph reaches the console.
CharacterSet ConsoleDevice::terminal_character_set(int) noexcept {
    return CharacterSet::utf8;
}

namespace {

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

}  // namespace

void ConsoleDevice::wait_for_key() noexcept {
    const HANDLE in = console_.standard_handle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!is_valid(in) || !console_.get_mode(in, mode)) {
        return;
    }
    input_mode_ = mode;
    ::InterlockedExchange(&input_mode_saved_, 1);
    console_.flush_input(in);
    console_.set_mode(in, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                     ENABLE_PROCESSED_INPUT));
    INPUT_RECORD record{};
    while (console_.read_input(in, record) && !is_key_press(record)) {
    }
    // The rest of what came with the key (its release, a repeat) is dropped too.
    console_.flush_input(in);
    restore_input_mode();
}

}  // namespace talvor::runtime::platform::windows
