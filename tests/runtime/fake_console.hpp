// A console in memory behind the Windows device's seam (windows::Console,
// runtime/windows_console.hpp), for tests/runtime/test_windows_console.cpp.
//
// The fake console answers the probes of each kind of handle as wine 8 does (the table in
// kind_probes), keeps one screen buffer (its size, window, cursor, cells and mode) and the
// console's input (its mode and its queue of input records), and records the calls made on
// it. Its starting state, the modes and the buffer's shape, is one of starting_states.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "runtime/windows_console.hpp"

namespace talvor_test::windows_console {

// The kinds of handle that standard output can be.
enum class Kind {
    screen_buffer,       // CONOUT$ read-write, as a console window gives it
    write_only_console,  // `> CON`, `> CONOUT$`, CreateFile of CONOUT$ with GENERIC_WRITE
    console_input,       // `> CONIN$`
    nul,                 // `> NUL`
    file,                //
    pipe,                //
    serial,              // COM1
    own_screen_buffer,   // the run's own CONOUT$, read-write
    invalid,             // a closed standard output
};

// What wine 8 gives for each probe on each kind of handle: GetFileType, and whether
// GetConsoleMode, GetConsoleScreenBufferInfo and a WriteConsoleW of no characters succeed.
struct Probes {
    DWORD file_type;
    bool mode;
    bool info;
    bool write;
};
inline Probes kind_probes(Kind kind) {
    switch (kind) {
        case Kind::screen_buffer:
        case Kind::own_screen_buffer:
            return {FILE_TYPE_CHAR, true, true, true};
        case Kind::write_only_console:
            return {FILE_TYPE_CHAR, false, false, true};
        case Kind::console_input:
            return {FILE_TYPE_CHAR, true, false, false};
        case Kind::nul:
        case Kind::serial:
            return {FILE_TYPE_CHAR, false, false, false};
        case Kind::file:
            return {FILE_TYPE_DISK, false, false, false};
        case Kind::pipe:
            return {FILE_TYPE_PIPE, false, false, false};
        case Kind::invalid:
            break;
    }
    return {FILE_TYPE_UNKNOWN, false, false, false};
}

inline HANDLE handle_of(Kind kind) {
    if (kind == Kind::invalid) {
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1000 + 0x10 * int(kind)));
}

inline const HANDLE input_handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x2000));

// The console as a run finds it: the screen buffer's mode and shape, and whether standard input
// is the console's input and in which mode.
struct StartingState {
    const char* name;
    DWORD output_mode;
    bool input_is_console;
    DWORD input_mode;
    COORD size;
    SMALL_RECT window;
};

// A console window's input mode as a new console has it: processed, line and echo input, mouse
// input, insert and quick-edit mode.
inline constexpr DWORD console_input_defaults =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
    ENABLE_INSERT_MODE | ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS | ENABLE_AUTO_POSITION;
inline constexpr DWORD console_output_defaults =
    ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

// The first is the fake's own default (standard input no console); the others are consoles
// that users and parent programs leave behind them.
inline const StartingState starting_states[] = {
    {"the fake's defaults", console_output_defaults, false, 0, {80, 300}, {0, 100, 79, 124}},
    {"a new console window",
     console_output_defaults,
     true,
     console_input_defaults,
     {80, 300},
     {0, 100, 79, 124}},
    {"wrap at the end of a row off",
     ENABLE_PROCESSED_OUTPUT,
     true,
     console_input_defaults,
     {80, 300},
     {0, 100, 79, 124}},
    {"processed output off",
     ENABLE_WRAP_AT_EOL_OUTPUT,
     true,
     console_input_defaults,
     {80, 300},
     {0, 100, 79, 124}},
    {"VT processing on, no automatic return",
     console_output_defaults | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN,
     true,
     console_input_defaults,
     {80, 300},
     {0, 100, 79, 124}},
    {"raw input with window, mouse and VT input",
     console_output_defaults,
     true,
     ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT,
     {80, 300},
     {0, 100, 79, 124}},
    {"line and echo input, Ctrl-C not processed",
     console_output_defaults,
     true,
     ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_EXTENDED_FLAGS,
     {80, 300},
     {0, 100, 79, 124}},
    {"a 120-column buffer behind an 80-column window",
     console_output_defaults,
     true,
     console_input_defaults,
     {120, 300},
     {0, 100, 79, 124}},
    {"a 40-column window, wrap off, VT on",
     ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING,
     true,
     console_input_defaults,
     {80, 300},
     {0, 100, 39, 124}},
};

// One key event: pressed (down) or released, with its virtual key, character and the shift
// keys' state.
inline INPUT_RECORD key_event(bool down, WORD virtual_key, wchar_t character = 0,
                              DWORD control_keys = 0) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = control_keys;
    return record;
}
inline INPUT_RECORD key_down(wchar_t character) {
    return key_event(true, static_cast<WORD>(character), character);
}
inline INPUT_RECORD key_up(wchar_t character) {
    return key_event(false, static_cast<WORD>(character), character);
}
inline INPUT_RECORD other_event(WORD type) {
    INPUT_RECORD record{};
    record.EventType = type;
    return record;
}
// Ctrl-C as the console's input has it when input is not processed.
inline INPUT_RECORD ctrl_c_down() {
    return key_event(true, 'C', L'\x03', LEFT_CTRL_PRESSED);
}

// A console with one screen buffer, which every screen-buffer handle shows, and one input.
class FakeConsole final : public talvor::runtime::platform::windows::Console {
  public:
    FakeConsole() = default;
    explicit FakeConsole(const StartingState& state)
        : size(state.size),
          window(state.window),
          cursor_at{state.window.Left, state.window.Top},
          output_mode(state.output_mode),
          input_is_console(state.input_is_console),
          input_mode(state.input_mode),
          cells(static_cast<std::size_t>(state.size.X * state.size.Y), L'.'),
          cell_attributes(static_cast<std::size_t>(state.size.X * state.size.Y), 0x07) {}

    Kind standard_output_kind = Kind::screen_buffer;
    bool open_fails = false;
    // Each WriteConsoleW with text takes at most the next of these characters (0: none), then
    // as many as it is given once the list is used up.
    std::vector<DWORD> write_limits;
    bool write_fails = false;
    bool info_fails = false;
    bool cursor_fails = false;
    bool fill_fails = false;

    COORD size{80, 300};
    SMALL_RECT window{0, 100, 79, 124};
    COORD cursor_at{0, 100};
    WORD attributes = 0x1F;
    DWORD output_mode = console_output_defaults;
    // Standard input: the console's (GetConsoleMode works on it) or not.
    bool input_is_console = false;
    DWORD input_mode = 0;
    std::vector<wchar_t> cells = std::vector<wchar_t>(80 * 300, L'.');
    std::vector<WORD> cell_attributes = std::vector<WORD>(80 * 300, 0x07);

    // The console's input: the records in its buffer now (typed ahead), and those that arrive
    // later, one group at a time (a key's press and release together), each when a read finds
    // the buffer empty. A read that finds nothing more to come fails, as on a console that has
    // gone, after calling when_input_runs_out if it is set.
    std::vector<INPUT_RECORD> input_buffer;
    std::vector<std::vector<INPUT_RECORD>> input_to_come;
    std::function<void()> when_input_runs_out;
    // The records that ReadConsoleInputW returned, and the input mode at each read.
    std::vector<INPUT_RECORD> records_read;
    std::vector<DWORD> input_modes_at_read;
    // Ctrl-C pressed while input is processed: the console takes it as a Ctrl event, and no
    // record of it reaches the input.
    int ctrl_c_events = 0;

    // Called after each WriteConsoleW that took text, with the number of such writes so far.
    std::function<void(int)> after_text_write;
    // Where each change of a mode is told, "output mode 0x... input mode 0x...", one line
    // each (nullptr: nowhere): a run that ends its process tells its last state this way.
    std::FILE* modes_told_to = nullptr;

    // What reached the console: every call, "name handle-kind ...", in order; the characters
    // that WriteConsoleW took; the bytes that WriteFile took, by handle kind.
    std::vector<std::string> calls;
    std::wstring drawn;
    std::string bytes;
    std::vector<DWORD> write_sizes;
    int text_writes = 0;

    wchar_t cell(int x, int y) const { return cells[static_cast<std::size_t>(y * size.X + x)]; }
    std::wstring row(int y) const {
        return std::wstring(cells.begin() + y * size.X, cells.begin() + (y + 1) * size.X);
    }
    void put_row(int y, const std::wstring& text) {
        for (std::size_t x = 0; x < text.size(); ++x) {
            cells[static_cast<std::size_t>(y * size.X) + x] = text[x];
        }
    }
    // How many calls of one name were made.
    std::size_t count(const std::string& name) const {
        std::size_t n = 0;
        for (const std::string& call : calls) {
            n += call.rfind(name + " ", 0) == 0 || call == name ? 1 : 0;
        }
        return n;
    }
    // The line that modes_told_to gets for the modes `output` and `input`.
    static std::string modes_line(DWORD output, DWORD input) {
        char line[64];
        std::snprintf(line, sizeof line, "output mode 0x%04lX input mode 0x%04lX",
                      static_cast<unsigned long>(output), static_cast<unsigned long>(input));
        return line;
    }
    void tell_modes() const {
        if (modes_told_to != nullptr) {
            std::fprintf(modes_told_to, "%s\n", modes_line(output_mode, input_mode).c_str());
            std::fflush(modes_told_to);
        }
    }

    HANDLE standard_handle(DWORD which) noexcept override {
        return which == STD_INPUT_HANDLE ? input_handle : handle_of(standard_output_kind);
    }
    DWORD file_type(HANDLE h) noexcept override {
        record("file_type", h);
        return probes(h).file_type;
    }
    HANDLE open_active_screen_buffer() noexcept override {
        calls.push_back("open");
        return open_fails ? INVALID_HANDLE_VALUE : handle_of(Kind::own_screen_buffer);
    }
    bool get_mode(HANDLE h, DWORD& mode) noexcept override {
        record("get_mode", h);
        if (h == input_handle) {
            mode = input_mode;
            return input_is_console;
        }
        mode = output_mode;
        return probes(h).mode;
    }
    bool set_mode(HANDLE h, DWORD mode) noexcept override {
        record("set_mode", h, std::to_string(mode));
        if (h == input_handle) {
            if (input_is_console) {
                input_mode = mode;
                tell_modes();
            }
            return input_is_console;
        }
        if (probes(h).info) {
            output_mode = mode;
            tell_modes();
        }
        return probes(h).mode;
    }
    bool screen_buffer_info(HANDLE h, CONSOLE_SCREEN_BUFFER_INFO& info) noexcept override {
        record("info", h);
        if (info_fails || !probes(h).info) {
            return false;
        }
        info.dwSize = size;
        info.dwCursorPosition = cursor_at;
        info.wAttributes = attributes;
        info.srWindow = window;
        info.dwMaximumWindowSize = size;
        return true;
    }
    bool write(HANDLE h, const wchar_t* text, DWORD count, DWORD& written) noexcept override {
        record("write", h, std::to_string(count));
        written = 0;
        if (!probes(h).write || (count > 0 && write_fails)) {
            return false;
        }
        if (count == 0) {
            return true;
        }
        DWORD take = count;
        if (!write_limits.empty()) {
            take = write_limits.front() < count ? write_limits.front() : count;
            write_limits.erase(write_limits.begin());
        }
        write_sizes.push_back(count);
        for (DWORD i = 0; i < take; ++i) {
            put(text[i]);
        }
        written = take;
        if (take > 0 && after_text_write) {
            after_text_write(++text_writes);
        }
        return true;
    }
    bool set_cursor_position(HANDLE h, COORD at) noexcept override {
        record("cursor", h, std::to_string(at.X) + "," + std::to_string(at.Y));
        if (cursor_fails || !probes(h).info) {
            return false;
        }
        cursor_at = at;
        return true;
    }
    bool fill_characters(HANDLE h, wchar_t c, DWORD length, COORD start) noexcept override {
        record("fill_characters", h);
        return fill(h, length, start, [&](std::size_t i) { cells[i] = c; });
    }
    bool fill_attributes(HANDLE h, WORD value, DWORD length, COORD start) noexcept override {
        record("fill_attributes", h);
        return fill(h, length, start, [&](std::size_t i) { cell_attributes[i] = value; });
    }
    long write_file(HANDLE h, const void* data, DWORD size_in_bytes) noexcept override {
        record("write_file", h, std::to_string(size_in_bytes));
        if (h == INVALID_HANDLE_VALUE) {
            return -static_cast<long>(ERROR_INVALID_HANDLE);
        }
        bytes.append(static_cast<const char*>(data), size_in_bytes);
        return static_cast<long>(size_in_bytes);
    }
    bool flush_input(HANDLE h) noexcept override {
        record("flush_input", h);
        if (h != input_handle || !input_is_console) {
            return false;
        }
        input_buffer.clear();
        return true;
    }
    bool read_input(HANDLE h, INPUT_RECORD& out) noexcept override {
        record("read_input", h);
        if (h != input_handle || !input_is_console) {
            return false;
        }
        input_modes_at_read.push_back(input_mode);
        for (;;) {
            if (input_buffer.empty() && !input_to_come.empty()) {
                input_buffer = input_to_come.front();
                input_to_come.erase(input_to_come.begin());
            }
            if (input_buffer.empty()) {
                if (when_input_runs_out) {
                    when_input_runs_out();
                }
                return false;
            }
            const INPUT_RECORD next = input_buffer.front();
            input_buffer.erase(input_buffer.begin());
            if ((input_mode & ENABLE_PROCESSED_INPUT) != 0 && is_ctrl_c(next)) {
                ++ctrl_c_events;
                continue;
            }
            records_read.push_back(next);
            out = next;
            return true;
        }
    }

  private:
    static bool is_ctrl_c(const INPUT_RECORD& r) {
        return r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown != 0 &&
               r.Event.KeyEvent.wVirtualKeyCode == 'C' &&
               (r.Event.KeyEvent.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    }

    Probes probes(HANDLE h) const {
        for (int k = 0; k <= int(Kind::invalid); ++k) {
            if (handle_of(Kind(k)) == h) {
                return kind_probes(Kind(k));
            }
        }
        return kind_probes(Kind::invalid);
    }

    std::string name_of(HANDLE h) const {
        if (h == handle_of(standard_output_kind)) {
            return "standard";
        }
        if (h == handle_of(Kind::own_screen_buffer)) {
            return "own";
        }
        return h == input_handle ? "input" : "other";
    }

    void record(const char* name, HANDLE h, const std::string& detail = {}) {
        calls.push_back(std::string(name) + " " + name_of(h) + (detail.empty() ? "" : " ") +
                        detail);
    }

    // A character at the cursor, as a console with processed output takes it: a glyph on the
    // buffer's last column (not the window's) leaves the cursor there with the wrap off, and
    // goes on at the next row's start with the wrap on.
    void put(wchar_t c) {
        drawn.push_back(c);
        if (c == L'\r') {
            cursor_at.X = 0;
            return;
        }
        if (c == L'\n') {
            cursor_at.Y =
                static_cast<SHORT>(cursor_at.Y + 1 < size.Y ? cursor_at.Y + 1 : cursor_at.Y);
            return;
        }
        cells[static_cast<std::size_t>(cursor_at.Y * size.X + cursor_at.X)] = c;
        if (cursor_at.X + 1 < size.X) {
            ++cursor_at.X;
        } else if ((output_mode & ENABLE_WRAP_AT_EOL_OUTPUT) != 0) {
            cursor_at.X = 0;
            cursor_at.Y =
                static_cast<SHORT>(cursor_at.Y + 1 < size.Y ? cursor_at.Y + 1 : cursor_at.Y);
        }
    }

    template <typename Set>
    bool fill(HANDLE h, DWORD length, COORD start, Set set) {
        if (fill_fails || !probes(h).info) {
            return false;
        }
        const std::size_t first = static_cast<std::size_t>(start.Y * size.X + start.X);
        for (std::size_t i = first; i < first + length && i < cells.size(); ++i) {
            set(i);
        }
        return true;
    }
};

}  // namespace talvor_test::windows_console
