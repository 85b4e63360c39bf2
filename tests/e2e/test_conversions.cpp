// The real binary converting numbers, stream mode: the exact bytes after the banner.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/expected_output.hpp"
#include "tests/support/run_binary.hpp"

namespace talvor_test {
namespace {

// What follows the banner for an input that cannot be converted.
const std::string invalid = warning + help;

// The expected cases give only the visible text; the CR LF that ends the program's result line is
// added here.
std::string result(const std::string& line) {
    return line + "\r\n";
}

// One run of the binary. Each element of args is a separate command-line argument, and
// after_banner leaves out the banner, which check puts in front.
struct Case {
    std::vector<std::string> args;
    std::string after_banner;
};

// Compares the whole output, so a stray byte after the result fails too. The EXPECT macros let the
// remaining cases run after a failure.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const RunResult r = run_talvor(c.args);
        // Status 0 is expected for refused input as well, so only the output tells a refusal from
        // a conversion.
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.output, banner + c.after_banner) << ::testing::PrintToString(c.args);
    }
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, and -2147483648.5 rounds back into
// range. The line shows the trimmed, upper-cased text rather than the value that was read from it.
TEST(Conversions, DecimalToHexadecimal) {
    // Blanks inside a number are skipped, so "- 1 . 5 E + 2" is -150, or FFFFFF6A, while a comma
    // ends it and "2,147,483,647" is 2. Octal forms take this direction too: &O177777 is FFFF,
    // read as the 16-bit -1.
    check({
        {{"255"}, result("255 (decimal) = FFh (hexadecimal)")},
        {{"-1"}, result("-1 (decimal) = FFFFFFFFh (hexadecimal)")},
        {{"2147483647"}, result("2147483647 (decimal) = 7FFFFFFFh (hexadecimal)")},
        {{"-2147483648"}, result("-2147483648 (decimal) = 80000000h (hexadecimal)")},
        {{"-2147483648.5"}, result("-2147483648.5 (decimal) = 80000000h (hexadecimal)")},
        {{"2.5"}, result("2.5 (decimal) = 2h (hexadecimal)")},
        {{"3.5"}, result("3.5 (decimal) = 4h (hexadecimal)")},
        {{"1e3"}, result("1E3 (decimal) = 3E8h (hexadecimal)")},
        {{"1D3"}, result("1D3 (decimal) = 3E8h (hexadecimal)")},
        {{"1.5e1"}, result("1.5E1 (decimal) = Fh (hexadecimal)")},
        {{"1e-3"}, result("1E-3 (decimal) = 0h (hexadecimal)")},
        {{"2,147,483,647"}, result("2,147,483,647 (decimal) = 2h (hexadecimal)")},
        {{"12%"}, result("12% (decimal) = Ch (hexadecimal)")},
        {{"255&"}, result("255& (decimal) = FFh (hexadecimal)")},
        {{"1.5#"}, result("1.5# (decimal) = 2h (hexadecimal)")},
        {{"7"}, result("7 (decimal) = 7h (hexadecimal)")},
        {{"  12 34  "}, result("12 34 (decimal) = 4D2h (hexadecimal)")},
        {{"- 1 . 5 E + 2"}, result("- 1 . 5 E + 2 (decimal) = FFFFFF6Ah (hexadecimal)")},
        {{"&O17"}, result("&O17 (decimal) = Fh (hexadecimal)")},
        {{"&o17"}, result("&O17 (decimal) = Fh (hexadecimal)")},
        {{"&17"}, result("&17 (decimal) = Fh (hexadecimal)")},
        {{"&O177777"}, result("&O177777 (decimal) = FFFFFFFFh (hexadecimal)")},
        {{"\t255"}, result("\t255 (decimal) = FFh (hexadecimal)")},
        {{"12\xff"}, result("12\xff (decimal) = Ch (hexadecimal)")},
    });
}

// The value counts before rounding: 1e-400 underflows to 0 and is shown as 0, whereas 1e-3 keeps
// its text although its result is 0h.
TEST(Conversions, EveryTextWhoseValueIsZeroIsShownAsZero) {
    std::vector<Case> cases;
    for (const char* text : {"0", "000", "-0", "ABC", "FF", "fF", "-?", "/H?", "#", "E5", ".", "\t",
                             "\xe9", "-0.0E5", "1e-400"}) {
        cases.push_back({{text}, result("0 (decimal) = 0h (hexadecimal)")});
    }
    check(cases);
}

// Up to FFFF the digits are read as 16 signed bits, so FFFFh is -1; a "&" mark left before the
// suffix makes it 65535. A prefix wins over a suffix: "&hffh" keeps its H, which merely ends the
// number.
TEST(Conversions, HexadecimalToDecimal) {
    check({
        {{"FFh"}, result("&HFF (hexadecimal) = 255 (decimal)")},
        {{"ffh"}, result("&HFF (hexadecimal) = 255 (decimal)")},
        {{"&hff"}, result("&HFF (hexadecimal) = 255 (decimal)")},
        {{"&HFF"}, result("&HFF (hexadecimal) = 255 (decimal)")},
        {{"  ffh  "}, result("&HFF (hexadecimal) = 255 (decimal)")},
        {{"aBcH"}, result("&HABC (hexadecimal) = 2748 (decimal)")},
        {{"FFFFh"}, result("&HFFFF (hexadecimal) = -1 (decimal)")},
        {{"FFFF&h"}, result("&HFFFF& (hexadecimal) = 65535 (decimal)")},
        {{"10000h"}, result("&H10000 (hexadecimal) = 65536 (decimal)")},
        {{"FFFFFFFFh"}, result("&HFFFFFFFF (hexadecimal) = -1 (decimal)")},
        {{"80000000h"}, result("&H80000000 (hexadecimal) = -2147483648 (decimal)")},
        {{"&H-1"}, result("&H-1 (hexadecimal) = -1 (decimal)")},
        {{"&H8000%"}, result("&H8000% (hexadecimal) = -32768 (decimal)")},
        {{"&hffh"}, result("&HFFH (hexadecimal) = 255 (decimal)")},
        {{"h"}, result("&H (hexadecimal) = 0 (decimal)")},
        {{"H"}, result("&H (hexadecimal) = 0 (decimal)")},
        {{"zzh"}, result("&HZZ (hexadecimal) = 0 (decimal)")},
        {{"/h"}, result("&H/ (hexadecimal) = 0 (decimal)")},
        {{"&H FF"}, result("&H FF (hexadecimal) = 0 (decimal)")},
        {{"&H123456789"}, result("&H123456789 (hexadecimal) = 4886718345 (decimal)")},
        {{"\xe9h"}, result("&H\xe9 (hexadecimal) = 0 (decimal)")},
    });
}

// 2147483647.5 fails because its even neighbour is 2147483648, one past the Long range. A "%" mark
// limits the value to 16 bits, which 40000 exceeds.
TEST(Conversions, OutOfRangeOrMistypedValuesGiveTheWarningAndTheHelpScreen) {
    std::vector<Case> cases;
    for (const char* text :
         {"2147483648", "2147483647.5", "40000%", "1E999", "-1e309", "1e999#", "1e999%", "&H&",
          "1.5%", "%", "-&HFF", "4294967296", "&HFFFFFFFF&", "&H10000%"}) {
        cases.push_back({{text}, invalid});
    }
    check(cases);
}

// The command text keeps 126 bytes: a text that runs past them loses its end, the "h" first.
TEST(Conversions, TextsAroundThe126ByteLimit) {
    // length counts the bytes of the joined command text before it is cut.
    struct Length {
        std::size_t length;
        std::string after_banner;
    };
    // At 126 bytes "255h" just fits and is 597. One more blank pushes out the "h", leaving decimal
    // 255, then 25, then 2; at 130 only blanks remain, which ask for help.
    const Length lengths[] = {
        {125, result("&H255 (hexadecimal) = 597 (decimal)")},
        {126, result("&H255 (hexadecimal) = 597 (decimal)")},
        {127, result("255 (decimal) = FFh (hexadecimal)")},
        {128, result("25 (decimal) = 19h (hexadecimal)")},
        {129, result("2 (decimal) = 2h (hexadecimal)")},
        {130, help},
    };
    for (const Length& l : lengths) {
        // One argument: blanks, then the number.
        check({{{std::string(l.length - 4, ' ') + "255h"}, l.after_banner}});
        // Two arguments: blanks, then the number after the joining blank.
        check({{{std::string(l.length - 5, ' '), "255h"}, l.after_banner}});
    }
}

// The joining blank stays in the text: "ff" and "h" lose the suffix but keep the blank, hence two
// blanks in the result. Right after &H it ends the number before any digit, giving 0.
TEST(Conversions, SeveralArgumentsAreOneText) {
    check({
        {{"1", "000"}, result("1 000 (decimal) = 3E8h (hexadecimal)")},
        {{"ff", "h"}, result("&HFF  (hexadecimal) = 255 (decimal)")},
        {{"&H", "FF"}, result("&H FF (hexadecimal) = 0 (decimal)")},
    });
}

}  // namespace
}  // namespace talvor_test
