// The string operations and the command tail.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "error/error.hpp"
#include "runtime/platform.hpp"
#include "runtime/strings.hpp"

namespace {

using namespace talvor;
using namespace talvor::runtime;

// Returns the code of the RunError that f raises, or 0 if it returns normally; other exceptions
// pass through. A plain function pointer accepts only lambdas without captures, so a test's
// operands must be literals or statics.
int error_of(void (*f)()) {
    try {
        f();
    } catch (const RunError& e) {
        return e.code();
    }
    return 0;
}

// Puts the typed text through the same tail area that command_tail() reads. The area is shared
// state and stays set until the next set_tail_area call.
std::string tail_of(std::string_view typed) {
    platform::set_tail_area(platform::make_tail_area(typed));
    return command_tail();
}

TEST(CommandTail, SkipsLeadingBlanksOnlyAndUpperCasesLettersOnly) {
    struct Case {
        std::string typed;
        std::string tail;
    };
    // A CR or a NUL ends the tail, so "  \r99" is empty once its blanks are skipped. A tab is not
    // a blank and stops the skipping. The NUL case passes its length, 5, since the constructor
    // would otherwise stop at the NUL, and its literal is split so that the digits do not join the
    // octal escape.
    const Case cases[] = {
        {"", ""},
        {"    ", ""},
        {" 255", "255"},
        {"  ffh  ", "FFH  "},
        {"\t255", "\t255"},
        {"&hff", "&HFF"},
        {"z{`@a", "Z{`@A"},
        {"\xe9t\xe9", "\xe9T\xe9"},
        {"12\r34", "12"},
        {std::string("12\0"
                     "34",
                     5),
         "12"},
        {"  \r99", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tail_of(c.typed), c.tail) << c.typed;
    }
}

TEST(CommandTail, ArgumentsAreJoinedWithSingleBlanksAndCutAt126Bytes) {
    const std::string long_arg(200, '7');
    const char* argv[] = {"talvor", "1", "", "2", long_arg.c_str(), "never read"};
    platform::set_tail_area(platform::make_tail_area(6, argv));
    // The program name is left out. The empty argument still gets its separator, hence two blanks
    // after the 1. "1  2 " takes 5 bytes, which leaves room for 121 of the 200 sevens and nothing
    // of the last argument.
    const std::string expected = "1  2 " + std::string(126 - 5, '7');
    EXPECT_EQ(command_tail(), expected);

    const char* exact[] = {"talvor", "abc", "de"};
    platform::set_tail_area(platform::make_tail_area(3, exact));
    EXPECT_EQ(command_tail(), "ABC DE");

    const char* none[] = {"talvor"};
    platform::set_tail_area(platform::make_tail_area(1, none));
    EXPECT_EQ(command_tail(), "");
}

TEST(CommandTail, TextOf126BytesIsKeptWholeAnd127IsCut) {
    const std::string t126(126, 'a');
    EXPECT_EQ(tail_of(t126), std::string(126, 'A'));
    EXPECT_EQ(tail_of(t126 + "b"), std::string(126, 'A'));
    // The first argument fills all 126 bytes, so neither the separating blank nor the x fits.
    const char* argv[] = {"talvor", t126.c_str(), "x"};
    platform::set_tail_area(platform::make_tail_area(3, argv));
    EXPECT_EQ(command_tail(), std::string(126, 'A'));
}

TEST(StringOperations, LeftAndRightPartClampTheirCount) {
    EXPECT_EQ(left_part("ABC", 5), "ABC");
    EXPECT_EQ(left_part("ABC", 0), "");
    EXPECT_EQ(left_part("ABC", 2), "AB");
    EXPECT_EQ(right_part("ABC", 1), "C");
    EXPECT_EQ(right_part("ABC", 3), "ABC");
    EXPECT_EQ(right_part("ABC", 4), "ABC");
    EXPECT_EQ(right_part("ABC", 0), "");
    EXPECT_EQ(left_part("", 2), "");
    EXPECT_EQ(right_part("", 2), "");
}

TEST(StringOperations, NegativeCountIsAnIllegalFunctionCall) {
    EXPECT_EQ(error_of([] { left_part("ABC", -1); }), error_number::illegal_function_call);
    // -32768 is the lowest 16-bit value, whose negation does not fit in 16 bits.
    EXPECT_EQ(error_of([] { right_part("ABC", -32768); }), error_number::illegal_function_call);
}

TEST(StringOperations, ConcatenationBeyond32767BytesIsAnIllegalFunctionCall) {
    // 16384 + 16383 is exactly the limit of 32767, while half twice is 32768, one byte over. Being
    // static, half can be used in the lambda without a capture.
    static const std::string half(16384, 'x');
    static const std::string rest(16383, 'y');
    EXPECT_EQ(concat_strings(half, rest).size(), 32767u);
    EXPECT_EQ(error_of([] { concat_strings(half, half); }), error_number::illegal_function_call);
    EXPECT_EQ(concat_strings("", ""), "");
    EXPECT_EQ(concat_strings("TALVOR ", "n"), "TALVOR n");
}

TEST(StringOperations, TrimmingRemovesOnlyBlanks) {
    EXPECT_EQ(trim_leading("   "), "");
    EXPECT_EQ(trim_trailing("   "), "");
    EXPECT_EQ(trim_trailing(" A "), " A");
    EXPECT_EQ(trim_leading(" A "), "A ");
    // The tab stops the trimming, so the blank behind it stays.
    EXPECT_EQ(trim_leading("\t A"), "\t A");
    EXPECT_EQ(trim_trailing("A\t "), "A\t");
    EXPECT_EQ(trim_leading(""), "");
}

TEST(StringOperations, UpperCasingChangesOnlyAToZ) {
    // The backquote and the brace are the ASCII neighbours of a and z, so a range that is off by
    // one at either end shows up here.
    EXPECT_EQ(to_upper("abz{}`@AZ09"), "ABZ{}`@AZ09");
    EXPECT_EQ(to_upper("\xe4\xff\x80"), "\xe4\xff\x80");
    EXPECT_EQ(to_upper(""), "");
}

TEST(StringOperations, ComparisonIsBytewiseUnsignedAndLengthAware) {
    EXPECT_EQ(compare_strings("", ""), Ordering::equal);
    EXPECT_EQ(compare_strings("A", ""), Ordering::greater);
    // When one string is a prefix of the other, the shorter one is less, even if the extra byte is
    // only a blank.
    EXPECT_EQ(compare_strings("/?", "/? "), Ordering::less);
    EXPECT_EQ(compare_strings("/?", "/?"), Ordering::equal);
    // Compared as signed chars, 0x80 would be -128 and come out below 0x7f.
    EXPECT_EQ(compare_strings("\x80", "\x7f"), Ordering::greater);
    EXPECT_EQ(compare_strings("ABD", "ABC"), Ordering::greater);
    EXPECT_EQ(string_length("ABC"), 3);
}

}  // namespace
