// The Windows device against a console in memory: the choice of standard output's handle, the
// text drawn with WriteConsoleW (chunks, short and failed writes), and the cursor operations on
// a screen buffer taller than its window and scrolled, with the console's calls failing.
//
// The fake console answers the probes of each kind of handle as wine 8 does (the table in
// kind_probes), keeps one screen buffer (its size, window, cursor, cells and mode) and records
// the calls made on it.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/platform.hpp"
#include "runtime/program.hpp"
#include "runtime/windows_console.hpp"
#include "tests/support/fake_device.hpp"
#include "tests/support/screen_test_module.hpp"

namespace {

using talvor::runtime::platform::CursorOperation;
using talvor::runtime::platform::standard_input;
using talvor::runtime::platform::standard_output;
using talvor::runtime::platform::windows::carry_out;
using talvor::runtime::platform::windows::Console;
using talvor::runtime::platform::windows::console_chunk_size;
using talvor::runtime::platform::windows::ConsoleDevice;
using talvor::runtime::platform::windows::Output;
using talvor::runtime::platform::windows::write_console_text;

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
Probes kind_probes(Kind kind) {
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

HANDLE handle_of(Kind kind) {
    if (kind == Kind::invalid) {
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1000 + 0x10 * int(kind)));
}

const HANDLE input_handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x2000));

// A console with one screen buffer, which every screen-buffer handle shows.
class FakeConsole final : public Console {
  public:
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
    DWORD output_mode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    std::vector<wchar_t> cells = std::vector<wchar_t>(80 * 300, L'.');
    std::vector<WORD> cell_attributes = std::vector<WORD>(80 * 300, 0x07);

    // What reached the console: every call, "name handle-kind ...", in order; the characters
    // that WriteConsoleW took; the bytes that WriteFile took, by handle kind.
    std::vector<std::string> calls;
    std::wstring drawn;
    std::string bytes;
    std::vector<DWORD> write_sizes;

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
            return false;
        }
        mode = output_mode;
        return probes(h).mode;
    }
    bool set_mode(HANDLE h, DWORD mode) noexcept override {
        record("set_mode", h, std::to_string(mode));
        if (probes(h).info) {
            output_mode = mode;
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
    bool flush_input(HANDLE) noexcept override { return false; }
    bool read_input(HANDLE, INPUT_RECORD&) noexcept override { return false; }

  private:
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

    // A character at the cursor, as a console with processed output takes it; with the wrap
    // off, a glyph on the last column leaves the cursor there.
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

std::wstring utf16_of(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        wide.data(), static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return wide;
}

std::string text_of(const std::wstring& wide) {
    std::string text;
    for (const wchar_t c : wide) {
        text.push_back(c < 0x80 ? static_cast<char>(c) : '#');
    }
    return text;
}

// Every cursor operation at the window's edges, on a buffer of 300 rows whose 25-row window is
// scrolled down to rows 100 to 124 (and, in the last cases, right to columns 10 to 49).
TEST(WindowsConsole, CursorOperationsStayInsideTheScrolledWindow) {
    const SMALL_RECT down{0, 100, 79, 124};
    const SMALL_RECT down_and_right{10, 100, 49, 124};
    const struct {
        const char* name;
        SMALL_RECT window;
        COORD from;
        CursorOperation operation;
        COORD to;
    } cases[] = {
        {"home from the middle", down, {40, 110}, CursorOperation::home(), {0, 100}},
        {"home at the top row's first column", down, {0, 100}, CursorOperation::home(), {0, 100}},
        {"home, window scrolled right",
         down_and_right,
         {30, 120},
         CursorOperation::home(),
         {10, 100}},
        {"row up", down, {5, 110}, CursorOperation::row_up(), {5, 109}},
        {"row up at the window's top", down, {5, 100}, CursorOperation::row_up(), {5, 100}},
        {"row up at the last column", down, {79, 101}, CursorOperation::row_up(), {79, 100}},
        {"row down", down, {5, 110}, CursorOperation::row_down(), {5, 111}},
        {"row down at the window's bottom", down, {5, 124}, CursorOperation::row_down(), {5, 124}},
        {"row down at the last column of the bottom",
         down,
         {79, 124},
         CursorOperation::row_down(),
         {79, 124}},
        {"to column 1", down, {40, 110}, CursorOperation::to_column(1), {0, 110}},
        {"to column 0, taken as 1", down, {40, 110}, CursorOperation::to_column(0), {0, 110}},
        {"to the last column", down, {3, 110}, CursorOperation::to_column(80), {79, 110}},
        {"to a column past the width", down, {3, 110}, CursorOperation::to_column(81), {79, 110}},
        {"to column 255", down, {3, 110}, CursorOperation::to_column(255), {79, 110}},
        {"to column 1, window scrolled right",
         down_and_right,
         {30, 110},
         CursorOperation::to_column(1),
         {10, 110}},
        {"to the last column, window scrolled right",
         down_and_right,
         {11, 110},
         CursorOperation::to_column(40),
         {49, 110}},
        {"past the width, window scrolled right",
         down_and_right,
         {11, 110},
         CursorOperation::to_column(41),
         {49, 110}},
    };
    for (const auto& c : cases) {
        FakeConsole console;
        console.window = c.window;
        console.cursor_at = c.from;
        const std::vector<wchar_t> cells_before = console.cells;
        carry_out(console, handle_of(Kind::screen_buffer), c.operation);
        EXPECT_EQ(console.cursor_at.X, c.to.X) << c.name;
        EXPECT_EQ(console.cursor_at.Y, c.to.Y) << c.name;
        EXPECT_EQ(console.count("cursor"), 1u) << c.name;
        // Nothing scrolls: the window and the cells are as they were.
        EXPECT_EQ(console.window.Top, c.window.Top) << c.name;
        EXPECT_TRUE(console.cells == cells_before) << c.name;
    }
}

// Clearing blanks exactly the window's cells in the current colours, the last row's text among
// them; the rows above and below the window and the cursor stay as they were.
TEST(WindowsConsole, ClearBlanksTheWindowOnly) {
    for (const SMALL_RECT window : {SMALL_RECT{0, 100, 79, 124}, SMALL_RECT{10, 100, 49, 124}}) {
        FakeConsole console;
        console.window = window;
        console.cursor_at = {7, 124};
        console.put_row(124, std::wstring(80, L'x'));
        console.put_row(99, L"above");
        console.put_row(125, L"below");
        carry_out(console, handle_of(Kind::screen_buffer), CursorOperation::clear_screen());
        for (int y = 99; y <= 125; ++y) {
            for (int x = 0; x < 80; ++x) {
                const bool inside =
                    y >= window.Top && y <= window.Bottom && x >= window.Left && x <= window.Right;
                const std::size_t i = static_cast<std::size_t>(y * 80 + x);
                if (inside) {
                    ASSERT_EQ(console.cells[i], L' ') << "row " << y << " column " << x;
                    ASSERT_EQ(console.cell_attributes[i], console.attributes);
                } else if (y == 124) {
                    ASSERT_EQ(console.cells[i], L'x') << "column " << x;
                }
            }
        }
        EXPECT_EQ(console.row(99).substr(0, 5), L"above");
        EXPECT_EQ(console.row(125).substr(0, 5), L"below");
        EXPECT_EQ(console.cursor_at.X, 7);
        EXPECT_EQ(console.cursor_at.Y, 124);
        EXPECT_EQ(console.count("cursor"), 0u);
    }
}

// A console call that fails: nothing else goes wrong, and the next operation works.
TEST(WindowsConsole, AFailingCallDropsTheOperationOnly) {
    const HANDLE h = handle_of(Kind::screen_buffer);
    {
        FakeConsole console;
        console.info_fails = true;
        console.cursor_at = {5, 110};
        for (const CursorOperation operation :
             {CursorOperation::home(), CursorOperation::clear_screen(), CursorOperation::row_up(),
              CursorOperation::row_down(), CursorOperation::to_column(3)}) {
            carry_out(console, h, operation);
        }
        EXPECT_EQ(console.count("cursor"), 0u) << "no position from a state not read";
        EXPECT_EQ(console.count("fill_characters"), 0u);
        EXPECT_EQ(console.cursor_at.X, 5);
    }
    {
        FakeConsole console;
        console.cursor_fails = true;
        console.cursor_at = {5, 110};
        carry_out(console, h, CursorOperation::row_down());
        EXPECT_EQ(console.count("cursor"), 1u) << "a failed call is not made again";
        console.cursor_fails = false;
        carry_out(console, h, CursorOperation::row_down());
        EXPECT_EQ(console.cursor_at.Y, 111);
    }
    {
        FakeConsole console;
        console.fill_fails = true;
        carry_out(console, h, CursorOperation::clear_screen());
        EXPECT_EQ(console.count("fill_characters"), 25u) << "every row is tried";
        console.fill_fails = false;
        carry_out(console, h, CursorOperation::to_column(9));
        EXPECT_EQ(console.cursor_at.X, 8);
    }
    {
        // WriteConsoleW failing: the text is dropped, the device reports it written (screen
        // output cannot fail), and the next text is drawn.
        FakeConsole console;
        ConsoleDevice device(console);
        device.start_up();
        console.write_fails = true;
        EXPECT_EQ(device.write(standard_output, "lost", 4), 4);
        console.write_fails = false;
        EXPECT_EQ(device.write(standard_output, "kept", 4), 4);
        EXPECT_EQ(text_of(console.drawn), "kept");
        EXPECT_EQ(console.bytes, "");
    }
}

// The chunks of UTF-8 text that go out in one WriteConsoleW: at most `most` bytes, never a
// character split, and never none (the earlier cut fell to 0 on a chunk with no character
// start, and the loop over the text stood still).
TEST(WindowsConsole, ChunksCutBeforeACharacterAndAlwaysMoveOn) {
    const struct {
        const char* name;
        std::string text;
        std::size_t most;
        std::size_t chunk;
    } cases[] = {
        {"shorter than a chunk", "abc", 4, 3},
        {"exactly a chunk", "abcd", 4, 4},
        {"longer, a character start next", "abcde", 4, 4},
        {"a two-byte character across the cut", "abc\xc3\xa9", 4, 3},
        {"a four-byte character across the cut", "a\xf0\x9f\x98\x80", 4, 1},
        {"a four-byte character at the start, whole", "\xf0\x9f\x98\x80z", 4, 4},
        {"no character start in the chunk", "\xc3" + std::string(10, '\x80'), 4, 4},
        {"continuation bytes only", std::string(10, '\x80'), 4, 4},
        {"1024 bytes, then a continuation", std::string(1023, 'a') + "\xc3\xa9", 1024, 1023},
        {"a lead byte and 2000 continuation bytes", "\xc3" + std::string(2000, '\x80'), 1024, 1024},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(console_chunk_size(c.text.data(), c.text.size(), c.most), c.chunk) << c.name;
    }
}

// Texts longer than one WriteConsoleW, and writes that take fewer characters than they are
// given: everything is drawn, in order and whole, as long as the console takes some of it; a
// write that fails or takes nothing drops the rest of the text.
TEST(WindowsConsole, LongTextsAndShortWrites) {
    const std::string wide_text = [] {
        std::string text;
        for (int i = 0; i < 1500; ++i) {
            text += i % 3 == 0 ? "\xc3\xa9" : i % 3 == 1 ? "x" : "\xe2\x96\x91";
        }
        return text;
    }();
    const struct {
        const char* name;
        std::string text;
        std::vector<DWORD> limits;
        std::size_t drawn;
    } cases[] = {
        {"3000 ASCII characters", std::string(3000, 'a'), {}, 3000},
        {"1500 characters of 1 to 3 bytes", wide_text, {}, 1500},
        {"a lead byte and 2000 continuation bytes", "\xc3" + std::string(2000, '\x80'), {}, 2000},
        {"every write takes 3", std::string(20, 'a'), {3, 3, 3, 3, 3, 3, 3}, 20},
        {"every write takes 1000 of a long text",
         std::string(3000, 'a'),
         {1000, 1000, 1000, 1000},
         3000},
        {"the first write takes none", std::string(20, 'a'), {0}, 0},
        {"5, then none", std::string(20, 'a'), {5, 0}, 5},
        {"the second chunk's write takes none", std::string(3000, 'a'), {1024, 0}, 1024},
    };
    for (const auto& c : cases) {
        FakeConsole console;
        console.write_limits = c.limits;
        write_console_text(console, handle_of(Kind::screen_buffer), c.text.data(), c.text.size());
        EXPECT_EQ(console.drawn.size(), c.drawn) << c.name;
        for (const DWORD size : console.write_sizes) {
            EXPECT_LE(size, 1024u) << c.name;
        }
        // In order, and no character split between two writes (which would show as U+FFFD where
        // the whole text has none).
        EXPECT_TRUE(console.drawn == utf16_of(c.text).substr(0, c.drawn)) << c.name;
    }
}

// The choice of standard output's handle, for each kind of handle: a console reached without
// read access is drawn on through the run's own handle, modes are set and put back on that
// handle only, and no byte of the text reaches a console as a byte.
TEST(WindowsConsole, StandardOutputIsChosenByWhatItIs) {
    const std::string text = "12\x1b]2;PWNED\x1b\\X\x01";
    const struct {
        const char* name;
        Kind kind;
        bool open_fails;
        Output::Kind chosen;
        const char* drawn_on;  // "standard", "own" or nullptr
        bool bytes;            // the text's bytes go out with WriteFile
    } cases[] = {
        {"a screen buffer", Kind::screen_buffer, false, Output::Kind::screen, "standard", false},
        {"a write-only console", Kind::write_only_console, false, Output::Kind::screen, "own",
         false},
        {"a write-only console, CONOUT$ not opened", Kind::write_only_console, true,
         Output::Kind::discarded, nullptr, false},
        {"the console's input", Kind::console_input, false, Output::Kind::discarded, nullptr,
         false},
        {"NUL", Kind::nul, false, Output::Kind::stream, nullptr, true},
        {"a serial port", Kind::serial, false, Output::Kind::stream, nullptr, true},
        {"a file", Kind::file, false, Output::Kind::stream, nullptr, true},
        {"a pipe", Kind::pipe, false, Output::Kind::stream, nullptr, true},
        {"a closed handle", Kind::invalid, false, Output::Kind::stream, nullptr, false},
    };
    for (const auto& c : cases) {
        FakeConsole console;
        console.standard_output_kind = c.kind;
        console.open_fails = c.open_fails;
        const DWORD mode_before = console.output_mode;
        ConsoleDevice device(console);
        device.start_up();
        EXPECT_EQ(device.output().kind, c.chosen) << c.name;
        EXPECT_EQ(device.is_terminal(standard_output), c.chosen == Output::Kind::screen) << c.name;
        EXPECT_EQ(device.terminal_columns(standard_output),
                  c.chosen == Output::Kind::screen ? 80 : 0)
            << c.name;
        EXPECT_EQ(console.count("open"), c.kind == Kind::write_only_console ? 1u : 0u) << c.name;
        device.write(standard_output, text.data(), text.size());
        device.cursor(standard_output, CursorOperation::to_column(3));
        device.restore_modes();

        EXPECT_EQ(console.bytes, c.bytes ? text : "") << c.name;
        EXPECT_EQ(console.output_mode, mode_before) << c.name << ": the mode put back";
        const std::string on = c.drawn_on != nullptr ? c.drawn_on : "";
        std::vector<std::string> expected_calls;
        if (c.drawn_on != nullptr) {
            EXPECT_EQ(text_of(console.drawn), text) << c.name;
            EXPECT_EQ(console.cursor_at.X, 2) << c.name;
            expected_calls = {"set_mode " + on + " " + std::to_string(ENABLE_PROCESSED_OUTPUT),
                              "set_mode " + on + " " + std::to_string(mode_before)};
        } else {
            EXPECT_EQ(console.drawn, L"") << c.name;
            EXPECT_EQ(console.count("cursor"), 0u) << c.name;
        }
        std::vector<std::string> mode_calls;
        for (const std::string& call : console.calls) {
            if (call.rfind("set_mode", 0) == 0) {
                mode_calls.push_back(call);
            }
        }
        EXPECT_EQ(mode_calls, expected_calls) << c.name;
        // What is drawn is drawn through the chosen handle only.
        for (const std::string& call : console.calls) {
            if (call.rfind("write ", 0) == 0 && call != "write standard 0") {
                EXPECT_EQ(call.substr(6, on.size()), on) << c.name << ": " << call;
            }
        }
    }
}

// The choice is made once: later writes ask the console nothing more about the handle.
TEST(WindowsConsole, TheHandleIsChosenOnce) {
    FakeConsole console;
    console.standard_output_kind = Kind::write_only_console;
    ConsoleDevice device(console);
    device.start_up();
    device.start_up();
    const std::size_t probes = console.count("get_mode") + console.count("file_type");
    for (int i = 0; i < 5; ++i) {
        device.write(standard_output, "ab", 2);
        static_cast<void>(device.is_terminal(standard_output));
    }
    EXPECT_EQ(console.count("get_mode") + console.count("file_type"), probes);
    EXPECT_EQ(console.count("open"), 1u);
}

// A whole run of the screen test module on a write-only console: its lines are drawn on the
// screen buffer's rows through the run's own handle, the command text's escape byte as a glyph,
// and the console's mode is as it was after the run.
TEST(WindowsConsole, ARunOnAWriteOnlyConsoleIsDrawn) {
    FakeConsole console;
    console.standard_output_kind = Kind::write_only_console;
    console.cursor_at = {0, 100};
    const DWORD mode_before = console.output_mode;
    ConsoleDevice device(console);
    device.start_up();
    talvor_test::screen_test::set_script({{"first", "12\x1b[2JX"}, false});
    {
        talvor_test::DeviceGuard guard(device);
        EXPECT_EQ(talvor::runtime::run_program(talvor_test::screen_test::module_header(),
                                               talvor::runtime::platform::make_tail_area("")),
                  0);
    }
    device.restore_modes();
    EXPECT_EQ(console.row(100).substr(0, 6), L"first.");
    EXPECT_EQ(console.row(101).substr(0, 8), L"12\u2190[2JX.");
    EXPECT_EQ(console.bytes, "");
    EXPECT_EQ(console.output_mode, mode_before);
    EXPECT_EQ(console.count("write standard"), 1u) << "the probe of no characters alone";
}

}  // namespace
