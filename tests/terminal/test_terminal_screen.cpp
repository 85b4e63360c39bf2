// Screen mode in a real terminal (tmux): what the screen shows, and the bytes the terminal
// receives where the screen alone cannot show a rule.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cp437_reference.hpp"
#include "tests/support/expected_output.hpp"
#include "tests/terminal/terminal_test_support.hpp"

namespace talvor_test {
namespace {

using Rows = std::vector<std::string>;

std::string repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

// Runs `command` on a terminal `columns` wide and returns the rows it showed.
Rows rows_shown(const std::vector<std::string>& command, int columns, std::string* raw = nullptr) {
    TerminalRun run(command, {.columns = columns});
    EXPECT_TRUE(run.wait_finished());
    EXPECT_EQ(run.exit_status(), 0);
    if (raw != nullptr) {
        *raw = run.raw_output();
    }
    return run.command_rows();
}

TEST(TerminalScreen, BannerAndHelpScreenShowTheirLinesWrappedAtTheTerminalsWidth) {
    TALVOR_REQUIRE_TMUX();
    const std::vector<std::string> lines = stream_text_lines(banner + help);
    for (const int columns : {80, 40}) {
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{}, {"/?"}}) {
            EXPECT_EQ(rows_shown(talvor_command(args), columns), rows_of(lines, columns))
                << columns;
        }
    }
}

TEST(TerminalScreen, LineOfExactlyScreenWidthGlyphsIsFollowedByTheNextLineWithNoEmptyRow) {
    TALVOR_REQUIRE_TMUX();
    for (const int columns : {80, 40}) {
        const std::string full = repeat('A', columns);
        std::string raw;
        EXPECT_EQ(rows_shown(lines_command({full, full, "next"}), columns, &raw),
                  (Rows{full, full, "next"}))
            << columns;
        EXPECT_EQ(raw, full + "\r\n" + full + "\r\nnext\r\n");
    }
}

TEST(TerminalScreen, LongLineGoesOnOnTheNextRowAfterTheLayersOwnLineEnd) {
    TALVOR_REQUIRE_TMUX();
    std::string raw;
    EXPECT_EQ(rows_shown(lines_command({repeat('x', 100)}), 80, &raw),
              (Rows{repeat('x', 80), repeat('x', 20)}));
    // The terminal's own wrapping is never used: the layer ends the row itself.
    EXPECT_EQ(raw, repeat('x', 80) + "\r\n" + repeat('x', 20) + "\r\n");
    EXPECT_EQ(rows_shown(lines_command({repeat('x', 100)}), 40),
              (Rows{repeat('x', 40), repeat('x', 40), repeat('x', 20)}));
}

// The width is the output terminal's, also when standard input is no terminal at all: on a
// pane narrower than the line, the layer ends each row at the pane's last column itself.
TEST(TerminalScreen, WrapsAtTheOutputTerminalsWidthWithInputFromDevNull) {
    TALVOR_REQUIRE_TMUX();
    TerminalRun run(lines_command({repeat('x', 100)}), {.columns = 40, .stdin_from_null = true});
    ASSERT_TRUE(run.wait_finished());
    EXPECT_EQ(run.exit_status(), 0);
    EXPECT_EQ(run.command_rows(), (Rows{repeat('x', 40), repeat('x', 40), repeat('x', 20)}));
    EXPECT_EQ(run.raw_output(),
              repeat('x', 40) + "\r\n" + repeat('x', 40) + "\r\n" + repeat('x', 20) + "\r\n");
}

TEST(TerminalScreen, TabsStopAtColumnsNineSeventeenAndSoOnAndWrapLikeGlyphs) {
    TALVOR_REQUIRE_TMUX();
    EXPECT_EQ(rows_shown(lines_command({"\tX", "1234567\tX", "12345678\tX"}), 80),
              (Rows{"        X", "1234567 X", "12345678        X"}));
    EXPECT_EQ(rows_shown(lines_command({repeat('a', 39) + "\tX", repeat('a', 40) + "\tX"}), 40),
              (Rows{repeat('a', 39), "X", repeat('a', 40), "        X"}));
}

TEST(TerminalScreen, ControlBytesWithoutAnActionShowAsSymbols) {
    TALVOR_REQUIRE_TMUX();
    std::string raw;
    EXPECT_EQ(rows_shown(lines_command({"a\x01"
                                        "b\x08"
                                        "c",
                                        "\x02\x03\x04\x05\x06\x1b\x7f"}),
                         80, &raw),
              (Rows{"a☺b◘c", "☻♥♦♣♠←⌂"}));
    EXPECT_EQ(raw.find_first_of(std::string("\x01\x08\x1b\x7f", 4)), std::string::npos);
}

TEST(TerminalScreen, BytesFrom128OnShowAsTheirCodePage437GlyphsOneCellEach) {
    TALVOR_REQUIRE_TMUX();
    std::string upper;
    for (int b = 128; b < 256; ++b) {
        upper += static_cast<char>(b);
    }
    const std::optional<std::string> glyphs = cp437_as_utf8(upper);
    if (!glyphs) {
        GTEST_SKIP() << no_cp437_reference;
    }
    // 128 glyphs fill whole rows only if each is one cell wide.
    for (const int columns : {80, 40}) {
        EXPECT_EQ(rows_shown(lines_command({upper, "next"}), columns),
                  rows_of({*glyphs, "next"}, columns))
            << columns;
        // Bytes 128 to 250 in a result line of the converter (the command text keeps 126 bytes).
        const std::string text = "5" + upper.substr(0, 123);
        const std::optional<std::string> shown = cp437_as_utf8(text);
        ASSERT_TRUE(shown.has_value());
        Rows expected = rows_of(stream_text_lines(banner), columns);
        const Rows result_rows = rows_of({*shown + " (decimal) = 5h (hexadecimal)"}, columns);
        expected.insert(expected.end(), result_rows.begin(), result_rows.end());
        EXPECT_EQ(rows_shown(talvor_command({text}), columns), expected) << columns;
    }
}

// Each character of `row` whose UTF-8 holds a byte from 0x80 to 0x9F replaced by "?".
std::string without_c1_glyphs(const std::string& row) {
    std::string out;
    for (std::size_t i = 0; i < row.size();) {
        const auto lead = static_cast<unsigned char>(row[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string sequence = row.substr(i, length);
        i += length;
        const bool holds_c1 = std::any_of(sequence.begin(), sequence.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0;
        });
        out += holds_c1 ? std::string("?") : sequence;
    }
    return out;
}

// A UTF-8 terminal whose pty has IUTF8 clear (a fresh container's, a pty made by a script)
// under a UTF-8 locale: the glyphs whose UTF-8 holds a C1 control come as "?", one cell each,
// so the rows and columns are exactly those of the run with the flag set.
TEST(TerminalScreen, UTF8TerminalWithoutItsFlagShowsTheSameRowsAndColumns) {
    TALVOR_REQUIRE_TMUX();
    std::string glyphs;
    for (int b = 128; b < 227; ++b) {
        glyphs += static_cast<char>(b);
    }
    const std::vector<std::vector<std::string>> commands = {talvor_command({"/?"}),
                                                            talvor_command({"1" + glyphs})};
    for (const int columns : {80, 40}) {
        for (const std::vector<std::string>& command : commands) {
            TerminalRun with_flag(command, {.columns = columns});
            TerminalRun without_flag(command, {.columns = columns, .iutf8 = false});
            ASSERT_TRUE(with_flag.wait_finished());
            ASSERT_TRUE(without_flag.wait_finished());
            EXPECT_EQ(without_flag.exit_status(), 0);
            const Rows shown = with_flag.command_rows();
            Rows expected;
            for (const std::string& row : shown) {
                expected.push_back(without_c1_glyphs(row));
            }
            EXPECT_EQ(without_flag.command_rows(), expected) << columns << " " << command.back();
            EXPECT_GT(shown.size(), 1u);
        }
    }
}

TEST(TerminalScreen, EscapeSequencesInTheTextChangeNeitherTheTitleNorTheScreen) {
    TALVOR_REQUIRE_TMUX();
    const std::string set_title = "\x1b]0;hacked\x07";
    const std::string erase_display = "\x1b[2J";

    // The same bytes written raw do both, in this terminal: the checks below can fail.
    {
        TerminalRun raw_run({"printf", set_title + erase_display});
        ASSERT_TRUE(raw_run.wait_finished());
        EXPECT_EQ(raw_run.pane_title(), "hacked");
        EXPECT_NE(raw_run.screen()[0], TerminalRun::start_marker);
    }

    TerminalRun run(lines_command({set_title, erase_display, "after"}));
    ASSERT_TRUE(run.wait_finished());
    EXPECT_EQ(run.pane_title(), run.title_before());
    EXPECT_EQ(run.screen()[0], TerminalRun::start_marker);
    EXPECT_EQ(run.command_rows(), (Rows{"←]0;hacked", "←[2J", "after"}));
    const std::string raw = run.raw_output();
    EXPECT_EQ(raw.find('\x1b'), std::string::npos);
    EXPECT_EQ(raw, "←]0;hacked\a\r\n←[2J\r\nafter\r\n");  // the BEL of the text rings

    // The converter with such a command text: the title and the banner stay, and the result
    // line shows the text with its ESC as a glyph.
    const struct {
        std::string text;
        std::string result;
    } converter_cases[] = {
        {"5" + set_title, "5←]0;HACKED (decimal) = 5h (hexadecimal)"},
        {"&H5" + erase_display, "&H5←[2J (hexadecimal) = 5 (decimal)"},
    };
    for (const auto& c : converter_cases) {
        TerminalRun converter_run(talvor_command({c.text}));
        ASSERT_TRUE(converter_run.wait_finished());
        EXPECT_EQ(converter_run.pane_title(), converter_run.title_before());
        Rows expected = stream_text_lines(banner);
        expected.push_back(c.result);
        EXPECT_EQ(converter_run.screen()[0], TerminalRun::start_marker);
        EXPECT_EQ(converter_run.command_rows(), expected);
        EXPECT_EQ(converter_run.raw_output().find('\x1b'), std::string::npos);
    }
}

// The converter's result line holds the command text, so what the text holds shows there.
TEST(TerminalScreen, ResultLinesWrapAtTheTerminalsWidthAndShowEveryByteAsOneCell) {
    TALVOR_REQUIRE_TMUX();
    const auto blanks = [](int n) { return repeat(' ', n); };
    const struct {
        int columns;
        std::string text;
        std::string result;  // the result line as the screen shows it, before wrapping
    } cases[] = {
        // Exactly the width: the program's end follows on the next row, no empty row between.
        {80, "1" + blanks(49) + "0", "1" + blanks(49) + "0 (decimal) = Ah (hexadecimal)"},
        {40, "1" + blanks(9) + "0", "1" + blanks(9) + "0 (decimal) = Ah (hexadecimal)"},
        // 100 glyphs: 80 and 20.
        {80, "1" + blanks(69) + "0", "1" + blanks(69) + "0 (decimal) = Ah (hexadecimal)"},
        // Tabs from columns 1, 8 and 9.
        {80, "\t5", blanks(8) + "5 (decimal) = 5h (hexadecimal)"},
        {80, "1234567\t8", "1234567 8 (decimal) = BC614Eh (hexadecimal)"},
        {80, "12345678\t9", "12345678" + blanks(8) + "9 (decimal) = 75BCD15h (hexadecimal)"},
        // Bytes 1 and 8, and bytes from 128 on.
        {80, "5\x01\x08", "5☺◘ (decimal) = 5h (hexadecimal)"},
    };
    for (const auto& c : cases) {
        Rows expected = rows_of(stream_text_lines(banner), c.columns);
        const Rows result_rows = rows_of({c.result}, c.columns);
        expected.insert(expected.end(), result_rows.begin(), result_rows.end());
        EXPECT_EQ(rows_shown(talvor_command({c.text}), c.columns), expected)
            << c.columns << " " << c.result;
    }
}

TEST(TerminalScreen, BellRingsAndLeavesTheCursorWhereItWas) {
    TALVOR_REQUIRE_TMUX();
    std::string raw;
    EXPECT_EQ(rows_shown(lines_command({"ab\acd"}), 80, &raw), (Rows{"abcd"}));
    EXPECT_EQ(raw, "ab\acd\r\n");
}

// The cursor moves, home and clear, as a terminal shows them.
TEST(TerminalScreen, CursorMovesStayInTheWindowAndKeepTheColumnCount) {
    TALVOR_REQUIRE_TMUX();
    const std::string a39 = repeat('a', 39);
    const std::string a40 = repeat('a', 40);
    const struct {
        const char* what;
        int columns;
        std::vector<std::string> lines;
        Rows rows;
    } cases[] = {
        {"left", 80, {"ab\x1dX"}, {"aX"}},
        {"left at the left edge", 80, {"\x1dX"}, {"X"}},
        {"right", 80, {"a\x1cX"}, {"a X"}},
        {"up", 80, {"first", "\x1eX"}, {"Xirst"}},
        {"down",
         80,
         {"ab\x1f"
          "cd",
          "next"},
         {"ab", "  cd", "next"}},
        {"left from a full row", 40, {a40 + "\x1dX"}, {a39 + "X"}},
        {"right at the right edge", 40, {a40 + "\x1cX"}, {a40, "X"}},
        // After a move up from a full row the row is still full: X starts the next row.
        {"up from a full row", 40, {"top", a40 + "\x1eX"}, {"top", "X" + a39}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rows_shown(lines_command(c.lines), c.columns), c.rows) << c.what;
    }
}

TEST(TerminalScreen, HomeAndClearActOnTheVisibleScreen) {
    TALVOR_REQUIRE_TMUX();
    {
        TerminalRun run(lines_command({"\x0bX"}));
        ASSERT_TRUE(run.wait_finished());
        const Rows rows = run.screen();
        EXPECT_EQ(rows[0], "Xstart]");  // the top left cell of the screen
        EXPECT_EQ(rows[1], TerminalRun::end_marker);
    }
    {
        TerminalRun run(lines_command({"first", "\x0c\x1eX"}));  // up at the top does nothing
        ASSERT_TRUE(run.wait_finished());
        Rows expected(24, "");
        expected[0] = "X";
        expected[1] = TerminalRun::end_marker;
        EXPECT_EQ(run.screen(), expected);
    }
}

TEST(TerminalScreen, DownAtTheBottomRowDoesNotScroll) {
    TALVOR_REQUIRE_TMUX();
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) {
        lines.push_back(std::to_string(i));
    }
    lines.push_back("\x1fX");
    TerminalRun run(lines_command(lines));
    ASSERT_TRUE(run.wait_finished());
    const Rows rows = run.screen();
    const auto end = std::find(rows.begin(), rows.end(), TerminalRun::end_marker);
    ASSERT_GE(end - rows.begin(), 3);
    EXPECT_EQ(Rows(end - 3, end + 1), (Rows{"29", "30", "X", TerminalRun::end_marker}));
}

}  // namespace
}  // namespace talvor_test
