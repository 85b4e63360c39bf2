// Stream-mode bytes and the column rules of the console layer.
#include <string>

#include <gtest/gtest.h>

#include "error/error.hpp"
#include "runtime/console.hpp"
#include "tests/support/fake_device.hpp"

namespace {

using namespace talvor;
using namespace talvor::runtime;
using talvor_test::DeviceGuard;
using talvor_test::FakeDevice;

class StreamConsole : public ::testing::Test {
  protected:
    // The guard is built over device_ before the body runs, so probe_console() already sees the
    // fake. Because guard_ is declared after device_, it is also destroyed first and never
    // outlives the device it refers to.
    StreamConsole() : guard_(device_) { probe_console(); }
    FakeDevice device_;

  private:
    DeviceGuard guard_;
};

TEST_F(StreamConsole, LineEndsAreCrLfAndCrOrLfInTheTextBecomeCrLf) {
    print_line("");
    print_line("255");
    print_line("a\tb");
    // Each lone LF or CR in the text goes out as a CR LF pair, and the line's own end follows the
    // 3.
    print_line("1\n2\r3");
    EXPECT_EQ(device_.output, "\r\n255\r\na\tb\r\n1\r\n2\r\n3\r\n");
    EXPECT_EQ(console_state().stream_column, 1);
}

// At 150 characters the line is wider than the 80 columns, yet no line end is put in front of it
// when it starts at column 1, nor inside it.
TEST_F(StreamConsole, LongLineIsWrittenWholeInOneWrite) {
    const std::string line(150, '9');
    print_line(line);
    EXPECT_EQ(device_.output, line + "\r\n");
    EXPECT_EQ(device_.write_calls, 1u);
}

TEST_F(StreamConsole, ColumnCountFollowsTabsAndVerticalMoves) {
    struct Case {
        std::string text;
        int column;
    };
    // Columns count from 1, so 255 characters give 256, which wraps to 0 in 8 bits. The 0x0c case
    // is split into two literals because the hex escape would otherwise take in the "cd" after it.
    const Case cases[] = {
        {"", 1},
        {"abc", 4},
        {"\t", 9},           // from column 1
        {"123456\t", 9},     // from column 7
        {"1234567\t", 17},   // from column 8
        {"12345678\t", 17},  // from column 9
        {"\t\t", 17},
        {"ab\x0b", 1},
        {"ab\x0c"
         "cd",
         3},
        {std::string(255, 'x'), 0},  // the count is 8 bits wide
        {std::string(256, 'x'), 1},
    };
    for (const Case& c : cases) {
        probe_console();
        // The device is shared by all cases and its position keeps growing, so the failure is set
        // relative to it. The whole text gets through and the CR of the line end fails, which
        // leaves the text's own column visible before a line end can reset it.
        device_.failure = talvor_test::fail_once_at(device_.position + c.text.size(),
                                                    talvor_test::device_io_error_code());
        EXPECT_THROW(print_line(c.text), RunError);
        EXPECT_EQ(console_state().stream_column, c.column) << c.text;
    }
}

TEST_F(StreamConsole, FailureLeavesTheColumnOfTheBytesWrittenAndTheNextLineEndsItOnlyIfNeeded) {
    device_.failure = talvor_test::fail_once_at(3, talvor_test::device_io_error_code());
    try {
        print_line("12345");
        FAIL() << "the failed write raised nothing";
    } catch (const RunError& e) {
        EXPECT_EQ(e.code(), error_number::device_io_error);
    }
    EXPECT_EQ(device_.output, "123");
    EXPECT_EQ(console_state().stream_column, 4);
    // 77 bytes fit after column 4 of 80: no line end is inserted.
    print_line(std::string(77, 'a'));
    EXPECT_EQ(device_.output, "123" + std::string(77, 'a') + "\r\n");
}

TEST_F(StreamConsole, NextLineThatDoesNotFitStartsOnANewLine) {
    device_.failure = talvor_test::fail_once_at(3, talvor_test::device_io_error_code());
    EXPECT_THROW(print_line("12345"), RunError);
    // From column 4 the 78 characters would run to column 81, one past the width, so a line end
    // goes out first.
    print_line(std::string(78, 'a'));
    EXPECT_EQ(device_.output, "123\r\n" + std::string(78, 'a') + "\r\n");
}

TEST_F(StreamConsole, FailureBetweenCrAndLfKeepsTheColumn) {
    // Bytes 0 to 2 are "ab" and the CR, so the failure hits byte 3. The CR alone does not return
    // the count to 1.
    device_.failure = talvor_test::fail_once_at(
        3, talvor_test::device_io_error_code());  // the LF of the line end
    EXPECT_THROW(print_line("ab"), RunError);
    EXPECT_EQ(device_.output, "ab\r");
    EXPECT_EQ(console_state().stream_column, 3);
}

TEST_F(StreamConsole, ReportTextIgnoresFailuresAndKeepsTheColumn) {
    device_.failure = talvor_test::fail_from(2, talvor_test::device_io_error_code());
    write_report_text("abcdef");
    EXPECT_EQ(device_.output, "ab");
    // All six characters are counted, 1 + 6 = 7, although only two reached the device; print_line
    // counts only the bytes written.
    EXPECT_EQ(console_state().stream_column, 7);
    report_line_end();
    EXPECT_EQ(console_state().stream_column, 1);
}

}  // namespace
