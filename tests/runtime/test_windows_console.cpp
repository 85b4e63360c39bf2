// The Windows device against a console in memory (tests/runtime/fake_console.hpp): the choice
// of standard output's handle, the text drawn with WriteConsoleW (chunks, short and failed
// writes), the cursor operations on a screen buffer taller than its window and scrolled, with the
// console's calls failing, the key prompt's wait on the console's input records, and whole runs
// that leave the console's modes as they found them, however they end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converter/converter.hpp"
#include "runtime/platform.hpp"
#include "runtime/platform_windows.hpp"
#include "runtime/program.hpp"
#include "runtime/windows_console.hpp"
#include "tests/runtime/fake_console.hpp"
#include "tests/support/fake_device.hpp"
#include "tests/support/screen_test_module.hpp"

namespace {

using talvor::runtime::platform::CursorOperation;
using talvor::runtime::platform::standard_input;
using talvor::runtime::platform::standard_output;
using talvor::runtime::platform::windows::carry_out;
using talvor::runtime::platform::windows::console_chunk_size;
using talvor::runtime::platform::windows::ConsoleDevice;
using talvor::runtime::platform::windows::Output;
using talvor::runtime::platform::windows::write_console_text;
using namespace talvor_test::windows_console;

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

// `n` characters that cycle through 62 distinct ones: after a short write of any count that is
// not a multiple of 62, the text written again from its start differs from the text's rest.
std::string distinct_text(std::size_t n) {
    static constexpr char alphabet[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        text.push_back(alphabet[i % (sizeof alphabet - 1)]);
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
        {"3000 ASCII characters", distinct_text(3000), {}, 3000},
        {"1500 characters of 1 to 3 bytes", wide_text, {}, 1500},
        {"a lead byte and 2000 continuation bytes", "\xc3" + std::string(2000, '\x80'), {}, 2000},
        {"every write takes 3", distinct_text(20), {3, 3, 3, 3, 3, 3, 3}, 20},
        {"every write takes 1000 of a long text",
         distinct_text(3000),
         {1000, 1000, 1000, 1000},
         3000},
        {"characters of 1 to 3 bytes, every write taking 7 of them",
         wide_text.substr(0, 60),
         {7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
         30},
        {"the first write takes none", distinct_text(20), {0}, 0},
        {"5, then none", distinct_text(20), {5, 0}, 5},
        {"the second chunk's write takes none", distinct_text(3000), {1024, 0}, 1024},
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
         Output::Kind::text_only, "standard", false},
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
        const bool screen = c.chosen == Output::Kind::screen;
        EXPECT_EQ(device.is_terminal(standard_output),
                  screen || c.chosen == Output::Kind::text_only)
            << c.name;
        EXPECT_EQ(device.terminal_columns(standard_output), screen ? 80 : 0) << c.name;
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
        }
        if (screen) {
            EXPECT_EQ(console.cursor_at.X, 2) << c.name;
            expected_calls = {"set_mode " + on + " " + std::to_string(ENABLE_PROCESSED_OUTPUT),
                              "set_mode " + on + " " + std::to_string(mode_before)};
        } else {
            // No screen to move on: a console reached through its write-only handle alone is
            // written to and never asked for or moved to a position.
            if (c.drawn_on == nullptr) {
                EXPECT_EQ(console.drawn, L"") << c.name;
            }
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

// What a run's start-up does to each console as found, and what putting the modes back leaves:
// the output mode with the wrap deferred and output processed, every other flag kept, then the
// output mode exactly as it was; the input mode untouched. The width is the window's.
TEST(WindowsConsole, StartUpChangesTwoFlagsAndRestoringPutsBackEveryOne) {
    for (const StartingState& state : starting_states) {
        FakeConsole console(state);
        ConsoleDevice device(console);
        device.start_up();
        EXPECT_EQ(console.output_mode, (state.output_mode | ENABLE_PROCESSED_OUTPUT) &
                                           ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT))
            << state.name;
        EXPECT_EQ(console.input_mode, state.input_mode) << state.name;
        EXPECT_EQ(device.is_terminal(standard_input), state.input_is_console) << state.name;
        EXPECT_EQ(device.terminal_columns(standard_output),
                  state.window.Right - state.window.Left + 1)
            << state.name;
        device.restore_modes();
        EXPECT_EQ(FakeConsole::modes_line(console.output_mode, console.input_mode),
                  FakeConsole::modes_line(state.output_mode, state.input_mode))
            << state.name;
    }
}

// A whole run of the screen test module on each console as found: a line longer than the
// window goes on at the start of the next row after the window's last column (not the
// buffer's), a line of exactly the window's width is followed directly by the next line, and
// the cells beyond the window's width in a wider buffer stay as they were.
TEST(WindowsConsole, LinesWrapAtTheWindowsWidth) {
    for (const StartingState& state : starting_states) {
        const int width = state.window.Right - state.window.Left + 1;
        const std::string longer = distinct_text(static_cast<std::size_t>(width) + 5);
        const std::string exact = distinct_text(static_cast<std::size_t>(width));
        FakeConsole console(state);
        ConsoleDevice device(console);
        device.start_up();
        talvor_test::screen_test::set_script({{longer, exact, "end"}, false});
        {
            talvor_test::DeviceGuard guard(device);
            EXPECT_EQ(talvor::runtime::run_program(talvor_test::screen_test::module_header(),
                                                   talvor::runtime::platform::make_tail_area("")),
                      0);
        }
        device.restore_modes();
        const auto beyond = [&](std::size_t drawn) {
            return std::wstring(static_cast<std::size_t>(state.size.X) - drawn, L'.');
        };
        const std::size_t w = static_cast<std::size_t>(width);
        EXPECT_TRUE(console.row(100) == utf16_of(longer.substr(0, w)) + beyond(w)) << state.name;
        EXPECT_TRUE(console.row(101) == utf16_of(longer.substr(w)) + beyond(5)) << state.name;
        EXPECT_TRUE(console.row(102) == utf16_of(exact) + beyond(w)) << state.name;
        EXPECT_TRUE(console.row(103) == L"end" + beyond(3)) << state.name;
        EXPECT_EQ(console.cursor_at.X, 0) << state.name;
        EXPECT_EQ(console.cursor_at.Y, 104) << state.name;
        EXPECT_EQ(console.output_mode, state.output_mode) << state.name;
    }
}

// The key prompt's wait on the console's input, driven by its input records: keys typed before
// the prompt are dropped; a key's release, a shift, control, alt, lock or Windows key alone, and
// events other than keys do not end the wait; Ctrl-C is a key (input not processed while the
// wait reads); what came with the key is dropped; and the input mode is put back exactly. Each
// case ends with a key ('Z') that must still be to come when the wait has ended.
TEST(WindowsConsole, TheKeyPromptWaitsForOneKeyPressOnTheConsolesInput) {
    using Group = std::vector<INPUT_RECORD>;
    const Group last_key = {key_down(L'Z')};
    const struct {
        const char* name;
        Group typed_ahead;
        std::vector<Group> to_come;
        std::size_t reads;  // the records read, the last of them the key that ended the wait
        WORD key;           // that key's virtual key code
    } cases[] = {
        {"a key, with its release", {}, {{key_down(L'A'), key_up(L'A')}, last_key}, 1, 'A'},
        {"a key's release, then a key",
         {},
         {{key_up(L'Q')}, {key_down(L'R'), key_up(L'R')}, last_key},
         2,
         'R'},
        {"Shift alone, then a shifted key",
         {},
         {{key_event(true, VK_SHIFT, 0, SHIFT_PRESSED)},
          {key_event(true, 'B', L'B', SHIFT_PRESSED), key_event(false, 'B', L'B', SHIFT_PRESSED),
           key_event(false, VK_SHIFT)},
          last_key},
         2,
         'B'},
        {"Caps Lock pressed and released, then a key",
         {},
         {{key_event(true, VK_CAPITAL, 0, CAPSLOCK_ON),
           key_event(false, VK_CAPITAL, 0, CAPSLOCK_ON)},
          {key_down(L'C')},
          last_key},
         3,
         'C'},
        {"Ctrl, Alt, Num Lock, Scroll Lock and the Windows keys alone",
         {},
         {{key_event(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED)},
          {key_event(true, VK_MENU, 0, LEFT_ALT_PRESSED)},
          {key_event(true, VK_NUMLOCK)},
          {key_event(true, VK_SCROLL)},
          {key_event(true, VK_LWIN)},
          {key_event(true, VK_RWIN)},
          {key_down(L'D')},
          last_key},
         7,
         'D'},
        {"mouse, focus, buffer-size and menu events, then a key",
         {},
         {{other_event(MOUSE_EVENT), other_event(FOCUS_EVENT),
           other_event(WINDOW_BUFFER_SIZE_EVENT), other_event(MENU_EVENT)},
          {key_down(L'G')},
          last_key},
         5,
         'G'},
        {"a key of its own (F1)", {}, {{key_event(true, VK_F1)}, last_key}, 1, VK_F1},
        {"keys typed before the prompt",
         {key_down(L'X'), key_up(L'X'), key_down(L'Y')},
         {{key_down(L'E'), key_up(L'E')}, last_key},
         1,
         'E'},
        {"Ctrl-C",
         {},
         {{key_event(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED)},
          {ctrl_c_down(), key_event(false, 'C', L'\x03', LEFT_CTRL_PRESSED)},
          last_key},
         2,
         'C'},
        {"the console's input gone", {}, {}, 0, 0},
    };
    constexpr DWORD cooked = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
    for (const StartingState& state : starting_states) {
        for (const auto& c : cases) {
            const std::string name = std::string(state.name) + ", " + c.name;
            FakeConsole console(state);
            console.input_buffer = c.typed_ahead;
            console.input_to_come = c.to_come;
            ConsoleDevice device(console);
            device.start_up();
            const DWORD output_mode = console.output_mode;
            device.wait_for_key();
            EXPECT_EQ(console.output_mode, output_mode) << name;
            EXPECT_EQ(console.input_mode, state.input_mode) << name << ": the input mode put back";
            if (!state.input_is_console) {
                EXPECT_EQ(console.count("read_input") + console.count("flush_input"), 0u) << name;
                EXPECT_EQ(console.count("set_mode input"), 0u) << name;
                continue;
            }
            ASSERT_EQ(console.records_read.size(), c.reads) << name;
            if (c.reads > 0) {
                const KEY_EVENT_RECORD& key = console.records_read.back().Event.KeyEvent;
                EXPECT_EQ(key.wVirtualKeyCode, c.key) << name << ": the key that ended the wait";
                EXPECT_NE(key.bKeyDown, 0) << name;
            }
            EXPECT_EQ(console.input_to_come.size(), c.to_come.empty() ? 0u : 1u) << name;
            EXPECT_TRUE(console.input_buffer.empty()) << name << ": what came with the key dropped";
            EXPECT_EQ(console.ctrl_c_events, 0) << name << ": Ctrl-C read as a key";
            for (const DWORD mode : console.input_modes_at_read) {
                EXPECT_EQ(mode, state.input_mode & ~cooked) << name << ": the mode while reading";
            }
        }
    }
}

// How a whole run ends in its own process, as the program's does (wmain's return, or the
// process ended at end_program, or by the Ctrl handler's default action).
struct Ending {
    const char* name;
    bool converter;  // the converter over `text`; else the screen test module
    const char* text;
    int ctrl_event_at_text_write;  // the Ctrl event comes after this WriteConsoleW (0: none)
    // With no key to come, the key prompt's wait ends by this Ctrl event (no_event: by a key).
    DWORD ctrl_event_in_key_prompt;
};
constexpr DWORD no_event = 0xFFFFFFFF;

const Ending endings[] = {
    {"a result", true, "255", 0, no_event},
    {"the warning and the help screen", true, "40000%", 0, no_event},
    {"a report after the key prompt", false, "", 0, no_event},
    {"Ctrl-C while the banner is drawn", true, "255", 2, no_event},
    {"Ctrl-Break during the key prompt", false, "", 0, CTRL_BREAK_EVENT},
    {"the console closed during the key prompt", false, "", 0, CTRL_CLOSE_EVENT},
};

// What the system does when every handler has returned FALSE: the process ends.
[[noreturn]] void default_ctrl_action(DWORD event) {
    if (talvor::runtime::platform::on_console_event(event) == FALSE) {
        ::ExitProcess(STATUS_CONTROL_C_EXIT);
    }
    std::abort();
}

// One whole run on the console as found, in the process it ends; each change of a mode is
// told on standard error, the last one being the state the run left.
[[noreturn]] void run_to_the_end(const StartingState& state, const Ending& ending) {
    FakeConsole console(state);
    console.modes_told_to = stderr;
    console.tell_modes();
    if (!ending.converter && ending.ctrl_event_in_key_prompt == no_event) {
        console.input_to_come = {{key_down(L'K'), key_up(L'K')}};
    }
    if (ending.ctrl_event_in_key_prompt != no_event) {
        const DWORD event = ending.ctrl_event_in_key_prompt;
        console.when_input_runs_out = [event] { default_ctrl_action(event); };
    }
    if (ending.ctrl_event_at_text_write > 0) {
        const int at = ending.ctrl_event_at_text_write;
        console.after_text_write = [at](int n) {
            if (n == at) {
                default_ctrl_action(CTRL_C_EVENT);
            }
        };
    }
    ConsoleDevice device(console);
    talvor::runtime::platform::use_as_system_device(device);
    talvor_test::screen_test::set_script({{"first"}, true});
    const talvor::runtime::ModuleHeader& module = ending.converter
                                                      ? talvor::converter::module_header()
                                                      : talvor_test::screen_test::module_header();
    std::exit(talvor::runtime::run_program(module,
                                           talvor::runtime::platform::make_tail_area(ending.text),
                                           talvor::runtime::EndOfRun::exit_process));
}

// Every way a run ends leaves both modes, the output's and the input's, exactly as the run
// found them, on every console of the table: a result and the warning (end_program's end of
// the process), a report after the key prompt (the run frame's own return, as from wmain), and
// the Ctrl handler during the output and during the key prompt.
TEST(WindowsConsoleDeathTest, EveryWayARunEndsLeavesBothModesAsFound) {
    for (const StartingState& state : starting_states) {
        for (const Ending& ending : endings) {
            const bool prompt = !ending.converter && state.input_is_console;
            const bool by_ctrl = ending.ctrl_event_at_text_write > 0 ||
                                 (prompt && ending.ctrl_event_in_key_prompt != no_event);
            const int status = by_ctrl ? static_cast<int>(STATUS_CONTROL_C_EXIT) : 0;
            const std::string last_state =
                FakeConsole::modes_line(state.output_mode, state.input_mode) + "\r?\n$";
            EXPECT_EXIT(run_to_the_end(state, ending), testing::ExitedWithCode(status),
                        last_state.c_str())
                << state.name << ", " << ending.name;
        }
    }
}

}  // namespace
