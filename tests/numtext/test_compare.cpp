/*
 * Checks the library's comparisons of doubles and of 32-bit integers against tables of operand
 * pairs with the expected flags. Each test walks its table, calls the comparison once per row and
 * names the operands in any failure message. The expectations are non-fatal, so one failing row
 * does not hide the rows after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include <talvor/numtext.hpp>
#include "test_support.hpp"

namespace {

using numtext_test::shown_double;
using talvor::numtext::compare_double;
using talvor::numtext::compare_long;

TEST(CompareDouble, EqualAndLessAsNumbers) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // The smallest subnormal would compare equal to zero if subnormals were flushed to zero.
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    // A row with both flags false means either that a is greater or that the operands are
    // unordered; the two flags alone do not tell these apart.
    const struct {
        double a;
        double b;
        bool equal;
        bool less;
    } cases[] = {
        {0.0, 0.0, true, false},
        {-0.0, 0.0, true, false},  // +0 equals −0
        {0.0, -0.0, true, false},
        {1.0, 0.0, false, false},
        {-1.0, 0.0, false, true},
        {tiny, 0.0, false, false},
        {-tiny, 0.0, false, true},
        {-tiny, -0.0, false, true},
        {1.0, 1.0 + 0x1p-52, false, true},
        {1e308, infinity, false, true},
        {-infinity, -1e308, false, true},
        {-2.0, -1.0, false, true},
        {3.5, 3.5, true, false},
        // A NaN is neither equal to nor less than anything; the program never compares one.
        {std::numeric_limits<double>::quiet_NaN(), 0.0, false, false},
        {0.0, std::numeric_limits<double>::quiet_NaN(), false, false},
    };
    for (const auto& c : cases) {
        const talvor::numtext::DoubleComparison result = compare_double(c.a, c.b);
        const std::string row = shown_double(c.a) + " vs " + shown_double(c.b);
        EXPECT_EQ(result.equal, c.equal) << row;
        EXPECT_EQ(result.less, c.less) << row;
    }
}

// Only the equal flag is checked here. The pairs 65536 with 0 and 0x10001 with 1 agree in their
// low 16 bits, so a comparison of just those bits would fail.
TEST(CompareLong, EqualWhenAllBitsAgree) {
    constexpr std::int32_t long_min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t long_max = std::numeric_limits<std::int32_t>::max();
    const struct {
        std::int32_t a;
        std::int32_t b;
        bool equal;
    } cases[] = {
        {0, 0, true},
        {1, 1, true},
        {0, 1, false},
        {1, 0, false},
        {-1, -1, true},
        {-1, 1, false},
        {long_min, long_min, true},
        {long_min, long_max, false},
        {long_min, 0, false},
        {65536, 0, false},
        {0x10001, 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare_long(c.a, c.b).equal, c.equal) << c.a << " vs " << c.b;
    }
}

}  // namespace
