// The real binary on command lines of every size and content: the same rules, no crash, exit
// status 0. The expected lines are worked out from the rules of the command text (joined with
// single blanks, cut to 126 bytes, ended at a CR, blanks trimmed, a to z upper-cased) and of the
// number reader.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/expected_output.hpp"
#include "tests/support/run_binary.hpp"

namespace talvor_test {
namespace {

const std::string invalid = warning + help;

std::string result(const std::string& line) {
    return line + "\r\n";
}

std::string decimal_result(const std::string& shown, unsigned value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%X", value);
    return result(shown + " (decimal) = " + digits + "h (hexadecimal)");
}

std::string repeat(const std::string& piece, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// A line of the stream: every LF of the text goes out as CR LF.
std::string stream_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

void expect_run(const std::vector<std::string>& args, const std::string& after_banner,
                const std::string& what) {
    const RunResult r = run_talvor(args);
    EXPECT_FALSE(r.hung) << what;
    EXPECT_EQ(r.signal, 0) << what;
    EXPECT_EQ(r.exit_status, 0) << what;
    EXPECT_EQ(r.error_output, "") << what;
    EXPECT_EQ(r.output, banner + after_banner) << what;
}

TEST(BadInput, TenThousandArguments) {
    // "7" and 9,999 times "h": the 126 bytes kept are 7, 62 times " h" and a blank. Trimmed and
    // upper-cased the text ends in H, so it becomes &H followed by the text without that H; its
    // value is the digit 7, which the blank after it ends.
    std::vector<std::string> args = {"7"};
    args.resize(10'000, "h");
    expect_run(args, result("&H7" + repeat(" H", 61) + "  (hexadecimal) = 7 (decimal)"),
               "10,000 arguments");
}

TEST(BadInput, OneArgumentOf100KiB) {
    const std::size_t size = 100 * 1024;
    expect_run({"ffh" + std::string(size - 3, ' ')}, result("&HFF (hexadecimal) = 255 (decimal)"),
               "ffh and blanks");
    // 126 nines: about 1E126, beyond the Long range after rounding.
    expect_run({std::string(size, '9')}, invalid, "nines");
    // Blanks only: the help request.
    expect_run({std::string(size, ' ')}, help, "blanks");
}

TEST(BadInput, ArgumentsOfOneAndAHalfMiBInAll) {
    // Below the system's limits: 128 KiB for one argument, 2 MiB for all of them on a stack of
    // 8 MiB.
    std::vector<std::string> args(15, std::string(100 * 1024, 'x'));
    args[0].replace(0, 2, "-1");
    expect_run(args, decimal_result("-1" + std::string(124, 'X'), 0xFFFFFFFFu), "1.5 MiB");
}

// The line after the banner for a command text of one byte, c.
//
// This and the next return the line rather than assign it to a string in each branch: with
// link-time optimisation g++ 12 warns (-Wstringop-overread) on the move assignment of such a
// temporary, a false alarm: it keeps the short-string path of the assignment (a copy out of the
// temporary's 16-byte inline buffer) for a line that it knows to be longer, which never takes
// that path. A returned temporary initialises the caller's string in place, with no move.
std::string single_byte_result(char c) {
    if (c == ' ' || c == '\r') {
        return help;  // trimmed away, or the end of the command text
    }
    if (c == 'h' || c == 'H') {
        return result("&H (hexadecimal) = 0 (decimal)");
    }
    if (c == '%') {
        return invalid;  // a "%" mark after no digit
    }
    if (c >= '1' && c <= '9') {
        return decimal_result(std::string(1, c), static_cast<unsigned>(c - '0'));
    }
    // No digit: the value 0, shown as 0.
    return result("0 (decimal) = 0h (hexadecimal)");
}

// The line after the banner for the command text "1", c, "2".
std::string inside_number_result(char c) {
    const std::string shown = std::string("1") + upper(c) + "2";
    if (c == '\r') {
        return decimal_result("1", 1);  // the command text ends at the CR
    }
    if (c == ' ' || c == '\t' || c == '\n') {
        return decimal_result(stream_text(shown), 12);  // skipped inside a number
    }
    if (c >= '0' && c <= '9') {
        return decimal_result(shown, static_cast<unsigned>(102 + 10 * (c - '0')));
    }
    if (upper(c) == 'E' || upper(c) == 'D') {
        return decimal_result(shown, 100);  // an exponent
    }
    // Any other byte ends the number after the 1; a mark (#, !, % or &) is satisfied by it and
    // consumed, and what follows is ignored.
    return decimal_result(shown, 1);
}

TEST(BadInput, EveryByteValueAsASingleArgument) {
    for (int b = 1; b <= 255; ++b) {
        const char c = static_cast<char>(b);
        expect_run({std::string(1, c)}, single_byte_result(c), "byte " + std::to_string(b));
    }
}

TEST(BadInput, EveryByteValueInsideANumber) {
    for (int b = 1; b <= 255; ++b) {
        const char c = static_cast<char>(b);
        expect_run({std::string(1, '1') + c + "2"}, inside_number_result(c),
                   "byte " + std::to_string(b));
    }
}

TEST(BadInput, InvalidUtf8PassesThroughUnchanged) {
    const char* const sequences[] = {
        "\xc3\x28",          // a lead byte without its continuation
        "\xa0\xa1",          // continuation bytes without a lead byte
        "\xe2\x28\xa1",      // a broken three-byte sequence
        "\xf0\x28\x8c\xbc",  // a broken four-byte sequence
        "\xc0\xaf",          // an over-long encoding of "/"
        "\xed\xa0\x80",      // an encoded surrogate
        "\xf8\x88\x80\x80\x80",
        "\xfe\xff",
    };
    for (const char* s : sequences) {
        const std::string bytes = s;
        expect_run({bytes}, result("0 (decimal) = 0h (hexadecimal)"), "alone");
        expect_run({"12" + bytes}, decimal_result("12" + bytes, 12), "after digits");
        expect_run({bytes + "h"}, result("&H" + bytes + " (hexadecimal) = 0 (decimal)"),
                   "before the suffix");
        expect_run({"&hff" + bytes}, result("&HFF" + bytes + " (hexadecimal) = 255 (decimal)"),
                   "after a hexadecimal number");
    }
}

}  // namespace
}  // namespace talvor_test
