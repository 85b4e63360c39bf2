// The Extended type: wide products, multiplication, conversions and the order of magnitudes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <talvor/numtext.hpp>
#include "numtext/extended.hpp"
#include "numtext/rounding_shift.hpp"
#include "numtext/wide_multiply.hpp"
#include "test_support.hpp"

namespace {

using numtext_test::case_count;
using numtext_test::fixed_seed;
using numtext_test::random_significand;
using talvor::numtext::Extended;

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

std::string describe(Extended x) {
    std::ostringstream text;
    text << (x.negative() ? "-" : "+") << std::hex << "0x" << x.significand() << std::dec
         << " * 2^(" << x.exponent() << " - 63)";
    return text.str();
}

// Operands for the wide product: uniform, runs of ones and zeros, and the extremes.
std::uint64_t random_word(std::mt19937_64& random) {
    switch (random() % 4) {
        case 0:
            return random();
        case 1:
            return random_significand(random) >> (random() % 64);
        case 2:
            return ~(random_significand(random) >> (random() % 64));
        default:
            return random() % 2 == 0 ? std::numeric_limits<std::uint64_t>::max() - random() % 4
                                     : random() % 4;
    }
}

TEST(WideMultiply, PortableFormAgreesWithNativeForm) {
#if NUMTEXT_HAS_NATIVE_WIDE_MULTIPLY
    std::mt19937_64 random(fixed_seed);
    const std::size_t cases = case_count(200'000, 20'000'000);
    for (std::size_t i = 0; i < cases; ++i) {
        const std::uint64_t a = random_word(random);
        const std::uint64_t b = random_word(random);
        const auto portable = talvor::numtext::multiply_wide_portable(a, b);
        const auto native = talvor::numtext::multiply_wide_native(a, b);
        ASSERT_EQ(portable, native) << std::hex << a << " * " << b;
    }
#else
    GTEST_SKIP() << "this compiler has no 128-bit integer type; only the portable form exists";
#endif
}

// Checks that hold without a 128-bit type: the low word is the wrapped 64-bit product, and
// the high word satisfies the identities of (2^64 − 1)-products and of shifts.
TEST(WideMultiply, PortableFormOnIdentities) {
    constexpr std::uint64_t all_ones = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(talvor::numtext::multiply_wide_portable(all_ones, all_ones),
              (talvor::numtext::WideProduct{all_ones - 1, 1}));
    EXPECT_EQ(talvor::numtext::multiply_wide_portable(0, all_ones),
              (talvor::numtext::WideProduct{0, 0}));
    std::mt19937_64 random(fixed_seed);
    for (int i = 0; i < 100'000; ++i) {
        const std::uint64_t a = random_word(random);
        const std::uint64_t b = random_word(random);
        const auto product = talvor::numtext::multiply_wide_portable(a, b);
        ASSERT_EQ(product.low, a * b);
        // a × (2^64 − 1) = (a − 1) × 2^64 + (2^64 − a) for a >= 1.
        if (a != 0) {
            ASSERT_EQ(talvor::numtext::multiply_wide_portable(a, all_ones),
                      (talvor::numtext::WideProduct{a - 1, std::uint64_t{0} - a}));
        }
        // a × 2^s puts a's upper s bits into the high word.
        const int shift = static_cast<int>(b % 63) + 1;
        ASSERT_EQ(talvor::numtext::multiply_wide_portable(a, std::uint64_t{1} << shift),
                  (talvor::numtext::WideProduct{a >> (64 - shift), a << shift}));
    }
}

// A value of the test vectors: four hexadecimal digits of sign and biased exponent, then 16
// of significand.
Extended parse_vector_value(const std::string& hex) {
    const auto top = static_cast<std::uint32_t>(std::stoul(hex.substr(0, 4), nullptr, 16));
    const std::uint64_t significand = std::stoull(hex.substr(4, 16), nullptr, 16);
    const bool negative = (top & 0x8000) != 0;
    const int biased = static_cast<int>(top & 0x7FFF);
    return Extended::from_parts(negative, significand == 0 ? 0 : biased - 16383, significand);
}

TEST(ExtendedMultiply, MatchesEveryTestFloatVector) {
    std::ifstream file(TALVOR_EXTF80_MUL_PATH);
    ASSERT_TRUE(file) << "cannot open " << TALVOR_EXTF80_MUL_PATH;
    std::string a_text;
    std::string b_text;
    std::string product_text;
    std::string flags;
    std::size_t lines = 0;
    std::size_t failures = 0;
    while (file >> a_text >> b_text >> product_text >> flags) {
        ++lines;
        const Extended a = parse_vector_value(a_text);
        const Extended b = parse_vector_value(b_text);
        const Extended expected = parse_vector_value(product_text);
        const Extended product = a * b;
        if (product != expected && ++failures <= 10) {
            ADD_FAILURE() << "line " << lines << ": " << a_text << " * " << b_text << " gave "
                          << describe(product) << ", expected " << describe(expected);
        }
    }
    EXPECT_EQ(lines, 36'505u);
    EXPECT_EQ(failures, 0u);
}

#if TALVOR_TEST_HAS_X87
// A normal operand whose exponent keeps every product of two of them normal for the x87.
Extended random_operand(std::mt19937_64& random) {
    const int exponent = static_cast<int>(random() % 16'001) - 8'000;
    return Extended::from_parts(random() % 2 == 0, exponent, random_significand(random));
}

void expect_product_matches_x87(Extended a, Extended b) {
    const Extended expected = numtext_test::from_long_double(numtext_test::to_long_double(a) *
                                                             numtext_test::to_long_double(b));
    const Extended product = a * b;
    ASSERT_EQ(product, expected) << describe(a) << " times " << describe(b) << " gave "
                                 << describe(product) << ", the x87 unit " << describe(expected);
}
#endif

TEST(ExtendedMultiply, MatchesX87OnRandomOperands) {
    TALVOR_REQUIRE_X87();
#if TALVOR_TEST_HAS_X87
    const numtext_test::X87FullPrecision precision;
    std::mt19937_64 random(fixed_seed);
    const std::size_t cases = case_count(100'000, 5'000'000);
    for (std::size_t i = 0; i < cases; ++i) {
        expect_product_matches_x87(random_operand(random), random_operand(random));
    }
#endif
}

#if TALVOR_TEST_HAS_X87
// A random odd number of exactly `bits` bits.
std::uint64_t random_odd(std::mt19937_64& random, int bits) {
    const std::uint64_t top = std::uint64_t{1} << (bits - 1);
    const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (top << 1) - 1;
    return ((random() & mask) | top | 1);
}
#endif

// Products exactly halfway between two Extended values, and their neighbours one unit of the
// last place of an operand away. With a = a' × 2^s and b = b' × 2^t for odd a', b', the
// product is a'b' × 2^(s + t); when a'b' has 65 bits, the 64 kept bits are followed by exactly
// one 1 bit: a tie.
TEST(ExtendedMultiply, MatchesX87OnHalfwayProducts) {
    TALVOR_REQUIRE_X87();
#if TALVOR_TEST_HAS_X87
    const numtext_test::X87FullPrecision precision;
    std::mt19937_64 random(fixed_seed);
    const std::size_t cases = case_count(30'000, 1'000'000);
    std::size_t ties = 0;
    while (ties < cases) {
        const int a_bits = 2 + static_cast<int>(random() % 63);
        const int b_bits = 65 - a_bits + static_cast<int>(random() % 2);
        if (b_bits > 64) {
            continue;
        }
        const std::uint64_t a_odd = random_odd(random, a_bits);
        const std::uint64_t b_odd = random_odd(random, b_bits);
        const auto odd_product = talvor::numtext::multiply_wide(a_odd, b_odd);
        // 65 bits: the high word is exactly 1.
        if (odd_product.high != 1 || b_odd == std::numeric_limits<std::uint64_t>::max()) {
            continue;
        }
        ++ties;
        const std::uint64_t a_significand = a_odd << (64 - a_bits);
        const std::uint64_t b_significand = b_odd << (64 - b_bits);
        const Extended a = Extended::from_parts(random() % 2 == 0, 5, a_significand);
        const Extended b = Extended::from_parts(random() % 2 == 0, -7, b_significand);
        const Extended exact_tie = a * b;
        expect_product_matches_x87(a, b);
        // The two neighbours of the tie (when b' is not at the end of its range).
        const Extended b_above = Extended::from_parts(false, -7, b_significand + 1);
        const Extended b_below = Extended::from_parts(false, -7, b_significand - 1);
        expect_product_matches_x87(a, b_above);
        expect_product_matches_x87(a, b_below);
        // Ties go to the even significand.
        ASSERT_EQ(exact_tie.significand() & 1, 0u) << describe(a) << " times " << describe(b);
    }
#endif
}

TEST(ExtendedMultiply, ZerosAndSigns) {
    const Extended two = Extended::from_integer(2);
    const Extended minus_three = Extended::from_integer(-3);
    EXPECT_EQ(two * minus_three, Extended::from_integer(-6));
    EXPECT_EQ(minus_three * minus_three, Extended::from_integer(9));
    const Extended product_with_zero = minus_three * Extended{};
    EXPECT_TRUE(product_with_zero.is_zero());
    EXPECT_TRUE(product_with_zero.negative());
    EXPECT_FALSE((minus_three * Extended::from_parts(true, 0, 0)).negative());
}

TEST(ExtendedFromInteger, IsExactForEveryMagnitude) {
    std::mt19937_64 random(fixed_seed);
    std::vector<std::int64_t> values = {0,
                                        1,
                                        -1,
                                        std::numeric_limits<std::int64_t>::max(),
                                        std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::min() + 1,
                                        999'999'999'999'999'999};
    for (int i = 0; i < 100'000; ++i) {
        values.push_back(static_cast<std::int64_t>(random() >> (random() % 64)) *
                         (random() % 2 == 0 ? 1 : -1));
    }
    for (const std::int64_t value : values) {
        const Extended x = Extended::from_integer(value);
        ASSERT_EQ(x.negative(), value < 0) << value;
        if (value == 0) {
            ASSERT_TRUE(x.is_zero()) << value;
            continue;
        }
        ASSERT_NE(x.significand() & top_bit, 0u) << value;
        ASSERT_GE(x.exponent(), 0) << value;
        ASSERT_LE(x.exponent(), 63) << value;
        // Every bit below the integer's units is zero, and the units carry the magnitude.
        const int fraction_bits = 63 - x.exponent();
        const std::uint64_t magnitude = value < 0
                                            ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                            : static_cast<std::uint64_t>(value);
        ASSERT_EQ(x.significand() >> fraction_bits, magnitude) << value;
        if (fraction_bits > 0) {
            ASSERT_EQ(x.significand() << (64 - fraction_bits), 0u) << value;
        }
    }
}

// One double through Extended: the sign and the zero are kept, the value is exact (the x87 unit
// agrees where there is one), and the way back gives the same bits.
void expect_exact_round_trip(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const Extended x = Extended::from_double(value);
    ASSERT_EQ(x.negative(), std::signbit(value)) << describe(x) << " from " << value;
    ASSERT_EQ(x.is_zero(), value == 0) << describe(x) << " from " << value;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(x.to_double()), bits) << describe(x);
#if TALVOR_TEST_HAS_X87
    ASSERT_EQ(x, numtext_test::from_long_double(static_cast<long double>(value)))
        << describe(x) << " from " << value;
#endif
}

TEST(ExtendedFromDouble, IsExactAndRoundTrips) {
    // The values at the ends of each kind, which random bits seldom or never give: −0 among
    // them, which must stay a negative zero.
    constexpr double subnormal_max =
        std::numeric_limits<double>::min() - std::numeric_limits<double>::denorm_min();
    const double ends[] = {0.0,
                           -0.0,
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           subnormal_max,
                           std::numeric_limits<double>::min(),
                           -std::numeric_limits<double>::min(),
                           1.0,
                           -1.0,
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max()};
    for (const double value : ends) {
        ASSERT_NO_FATAL_FAILURE(expect_exact_round_trip(value));
    }
    std::mt19937_64 random(fixed_seed);
    const std::size_t cases = case_count(100'000, 10'000'000);
    for (std::size_t i = 0; i < cases; ++i) {
        std::uint64_t bits = random();
        // A quarter of the cases are subnormals or zeros.
        if (i % 4 == 0) {
            bits &= 0x800F'FFFF'FFFF'FFFFu >> (random() % 53);
        }
        const double value = std::bit_cast<double>(bits);
        if (std::isfinite(value)) {
            ASSERT_NO_FATAL_FAILURE(expect_exact_round_trip(value));
        }
    }
}

struct RoundingShiftCase {
    std::uint64_t significand;
    int shift;
    std::uint64_t expected;
};

// The rounding shift that Extended::to_double and round_to_long share: below, above and at one
// half, ties to the even neighbour from both sides, the carry out of an all-ones word, and the
// widths they use: 1, the 11 bits a double drops, the 53 and 54 of round_to_long's largest
// shifts, 63 and the whole word.
TEST(RoundingShift, RoundsToNearestWithTiesToEven) {
    constexpr std::uint64_t all_ones = ~std::uint64_t{0};
    constexpr std::uint64_t two_to_52 = std::uint64_t{1} << 52;
    constexpr std::uint64_t two_to_53 = std::uint64_t{1} << 53;
    const RoundingShiftCase cases[] = {
        {0, 1, 0},
        {0, 64, 0},
        // 4.5 → 4, 5.5 → 6; 2.5 → 2, 3.5 → 4; 3.25 → 3, 2.75 → 3; 1 exact.
        {9, 1, 4},
        {11, 1, 6},
        {10, 2, 2},
        {14, 2, 4},
        {13, 2, 3},
        {11, 2, 3},
        {8, 3, 1},
        // 2^52 + 1/2 → 2^52 (even); 2^52 + 1 + 1/2 → 2^52 + 2; just above and below one half.
        {top_bit | 0x400, 11, two_to_52},
        {top_bit | 0xC00, 11, two_to_52 + 2},
        {top_bit | 0x401, 11, two_to_52 + 1},
        {top_bit | 0x3FF, 11, two_to_52},
        // 2^53 − 2^−11: the carry gives 2^53.
        {all_ones, 11, two_to_53},
        // Shifts of 53 and 54 places on 53-bit significands: just below 1, exactly 1/2, 1/4.
        {two_to_53 - 1, 53, 1},
        {two_to_52, 53, 0},
        {two_to_52 + 1, 53, 1},
        {two_to_52 | (two_to_52 >> 1), 52, 2},
        {two_to_53 - 1, 54, 0},
        {two_to_52, 54, 0},
        // 1.5 → 2, 1 exact, 1/2 → 0, just above 1/2 → 1.
        {top_bit | (top_bit >> 1), 63, 2},
        {top_bit, 63, 1},
        {top_bit >> 1, 63, 0},
        {(top_bit >> 1) + 1, 63, 1},
        // The whole word: 1/2 → 0, above 1/2 → 1, below 1/2 → 0.
        {top_bit, 64, 0},
        {top_bit + 1, 64, 1},
        {all_ones, 64, 1},
        {top_bit - 1, 64, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(talvor::numtext::shift_right_round_to_even(c.significand, c.shift), c.expected)
            << std::hex << "0x" << c.significand << std::dec << " >> " << c.shift;
    }
}

// Every value below 2^16 at every shift from 1 to 20, against the library's nearbyint of the
// exact quotient in the default rounding mode (to nearest, ties to even).
TEST(RoundingShift, MatchesNearbyintOnSmallValues) {
    for (std::uint64_t value = 0; value < (1u << 16); ++value) {
        for (int shift = 1; shift <= 20; ++shift) {
            const double nearest = std::nearbyint(std::ldexp(static_cast<double>(value), -shift));
            ASSERT_EQ(talvor::numtext::shift_right_round_to_even(value, shift),
                      static_cast<std::uint64_t>(nearest))
                << value << " >> " << shift;
        }
    }
}

struct ToDoubleCase {
    bool negative;
    int exponent;
    std::uint64_t significand;
    std::uint64_t expected_bits;
};

TEST(ExtendedToDouble, RoundsToNearestEvenWithGradualUnderflow) {
    constexpr std::uint64_t one = 0x3FF0'0000'0000'0000u;
    constexpr std::uint64_t infinity = 0x7FF0'0000'0000'0000u;
    constexpr std::uint64_t largest = 0x7FEF'FFFF'FFFF'FFFFu;
    constexpr std::uint64_t smallest_normal = 0x0010'0000'0000'0000u;
    constexpr std::uint64_t minus = 0x8000'0000'0000'0000u;
    const ToDoubleCase cases[] = {
        {false, 0, top_bit, one},
        // 1 + 2^−53 is halfway between 1 and the next double: to even, down.
        {false, 0, top_bit | 0x400, one},
        {false, 0, top_bit | 0x401, one + 1},
        {false, 0, top_bit | 0x3FF, one},
        // 1 + 3 × 2^−53 is halfway between odd and even: to even, up.
        {false, 0, top_bit | 0xC00, one + 2},
        // 2 − 2^−53: the carry moves into the next binade.
        {false, 0, 0xFFFF'FFFF'FFFF'FC00u, 0x4000'0000'0000'0000u},
        {false, 0, 0xFFFF'FFFF'FFFF'FBFFu, 0x3FFF'FFFF'FFFF'FFFFu},
        // The top of the range: just below overflow_bound the largest double, from it infinity.
        {false, 1023, 0xFFFF'FFFF'FFFF'F800u, largest},
        {false, 1023, 0xFFFF'FFFF'FFFF'FBFFu, largest},
        {false, 1023, 0xFFFF'FFFF'FFFF'FC00u, infinity},
        {true, 1023, 0xFFFF'FFFF'FFFF'FC00u, minus | infinity},
        {false, 1024, top_bit, infinity},
        {false, 20000, top_bit, infinity},
        // The smallest normal, and the largest subnormal rounding up into it.
        {false, -1022, top_bit, smallest_normal},
        {false, -1023, 0xFFFF'FFFF'FFFF'FFFFu, smallest_normal},
        {false, -1023, 0xFFFF'FFFF'FFFF'F000u, 0x000F'FFFF'FFFF'FFFFu},
        {false, -1023, top_bit, 0x0008'0000'0000'0000u},
        // Subnormal ties to even: 1.5 units → 2, 2.5 units → 2, 3.5 units → 4.
        {false, -1074, 0xC000'0000'0000'0000u, 2},
        {false, -1073, 0xA000'0000'0000'0000u, 2},
        {false, -1073, 0xE000'0000'0000'0000u, 4},
        {false, -1073, 0xA000'0000'0000'0001u, 3},
        // The smallest subnormal; half of it is 0, anything more is the smallest subnormal.
        {false, -1074, top_bit, 1},
        {false, -1075, top_bit, 0},
        {false, -1075, top_bit | 1, 1},
        {true, -1075, top_bit | 1, minus | 1},
        {false, -1075, 0xFFFF'FFFF'FFFF'FFFFu, 1},
        {false, -1076, 0xFFFF'FFFF'FFFF'FFFFu, 0},
        {false, -20000, top_bit, 0},
        {true, -1075, top_bit, minus},
        {true, -1076, top_bit, minus},
        {false, 0, 0, 0},
        {true, 0, 0, minus},
    };
    for (const auto& c : cases) {
        const Extended x = Extended::from_parts(c.negative, c.exponent, c.significand);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(x.to_double()), c.expected_bits) << describe(x);
    }
}

TEST(ExtendedToDouble, MatchesX87Conversion) {
    TALVOR_REQUIRE_X87();
#if TALVOR_TEST_HAS_X87
    const numtext_test::X87FullPrecision precision;
    std::mt19937_64 random(fixed_seed);
    const std::size_t cases = case_count(100'000, 10'000'000);
    for (std::size_t i = 0; i < cases; ++i) {
        // Exponents over the whole range of double, its subnormals, and beyond both ends.
        const int exponent = static_cast<int>(random() % 2'140) - 1'100;
        std::uint64_t significand = random_significand(random);
        // Every fourth case sits on or next to a rounding boundary of the normal range.
        if (i % 4 == 0) {
            significand = (significand & ~std::uint64_t{0x7FF}) | 0x400;
            significand += static_cast<std::uint64_t>(random() % 3) - 1;
        }
        const Extended x = Extended::from_parts(random() % 2 == 0, exponent, significand);
        volatile long double wide = numtext_test::to_long_double(x);
        const double expected = static_cast<double>(wide);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(x.to_double()),
                  std::bit_cast<std::uint64_t>(expected))
            << describe(x);
    }
#endif
}

TEST(CompareMagnitude, OrdersByExponentThenSignificandIgnoringSign) {
    const Extended zero;
    const Extended minus_zero = Extended::from_parts(true, 0, 0);
    const Extended one = Extended::from_integer(1);
    const Extended minus_two = Extended::from_integer(-2);
    const Extended three = Extended::from_integer(3);
    EXPECT_EQ(talvor::numtext::compare_magnitude(zero, minus_zero), 0);
    EXPECT_LT(talvor::numtext::compare_magnitude(zero, one), 0);
    EXPECT_GT(talvor::numtext::compare_magnitude(one, minus_zero), 0);
    EXPECT_LT(talvor::numtext::compare_magnitude(one, minus_two), 0);
    EXPECT_GT(talvor::numtext::compare_magnitude(minus_two, one), 0);
    EXPECT_LT(talvor::numtext::compare_magnitude(minus_two, three), 0);
    EXPECT_EQ(talvor::numtext::compare_magnitude(minus_two, Extended::from_integer(2)), 0);
    // A tiny value against zero: the exponent of zero must not take part.
    EXPECT_GT(talvor::numtext::compare_magnitude(Extended::from_parts(false, -5000, top_bit), zero),
              0);

    std::mt19937_64 random(fixed_seed);
    for (int i = 0; i < 100'000; ++i) {
        const Extended a = Extended::from_parts(
            random() % 2 == 0, static_cast<int>(random() % 5) - 2, random_significand(random));
        const Extended b =
            Extended::from_parts(random() % 2 == 0, static_cast<int>(random() % 5) - 2,
                                 random() % 8 == 0 ? a.significand() : random_significand(random));
        const double a_magnitude =
            std::abs(std::ldexp(static_cast<double>(a.significand() >> 11), a.exponent() - 52));
        const double b_magnitude =
            std::abs(std::ldexp(static_cast<double>(b.significand() >> 11), b.exponent() - 52));
        const int order = talvor::numtext::compare_magnitude(a, b);
        // Where the upper 53 bits differ, double arithmetic decides; otherwise the low bits.
        if (a_magnitude != b_magnitude) {
            ASSERT_EQ(order < 0, a_magnitude < b_magnitude) << describe(a) << " " << describe(b);
        } else {
            const auto low_a = a.significand() & 0x7FF;
            const auto low_b = b.significand() & 0x7FF;
            ASSERT_EQ(order, low_a == low_b ? 0 : (low_a < low_b ? -1 : 1));
        }
        ASSERT_EQ(talvor::numtext::compare_magnitude(b, a), -order);
    }
}

}  // namespace
