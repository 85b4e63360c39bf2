#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <talvor/numtext.hpp>
#include "exact_decimal_reference.hpp"
#include "numtext/decimal_exponent.hpp"
#include "numtext/extended.hpp"
#include "numtext/format_decimal_scaled.hpp"
#include "test_support.hpp"

namespace {

using talvor::numtext::format_decimal;
using talvor::numtext::testing::exact_decimal;
using talvor::numtext::testing::exact_decimal_exponent;
using talvor::numtext::testing::exact_format_decimal;

double from_bits(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

std::string hex_bits(double x) {
    char text[19];
    std::snprintf(text, sizeof text, "0x%016llX",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
    return text;
}

// The buffer form must give the same bytes as the string form, and stay within its bound.
std::string format_through_buffer(double x) {
    char buffer[talvor::numtext::format_decimal_max + 8];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    const std::size_t length = format_decimal(x, buffer);
    EXPECT_LE(length, talvor::numtext::format_decimal_max) << hex_bits(x);
    EXPECT_EQ(buffer[length], '#') << "wrote past its length for " << hex_bits(x);
    return std::string(buffer, length);
}

struct Example {
    double value;
    const char* text;
};

// Values and their exact texts, the sign position included.
const Example known_texts[] = {
    {0.0, " 0"},
    {-0.0, " 0"},
    {1.0, " 1"},
    {-1.0, "-1"},
    {255.0, " 255"},
    {65535.0, " 65535"},
    {-32768.0, "-32768"},
    {2147483647.0, " 2147483647"},
    {-2147483648.0, "-2147483648"},
    {4294967295.0, " 4294967295"},
    {1e15, " 1000000000000000"},
    {1e16, " 1D+16"},
    {12345678901234567.0, " 1.234567890123457D+16"},
    {1000000000000000.5, " 1000000000000000"},
    {123.456, " 123.456"},
    {0.5, " .5"},
    {0.1, " .1"},
    {1.0 / 3.0, " .3333333333333333"},
    {2.0 / 3.0, " .6666666666666666"},
    {-0.001, "-.001"},
    {0.00003, " .00003"},
    // 10^−16: this double lies just below the power of ten and needs the correction step.
    {from_bits(0x3C9CD2B297D889BC), " .0000000000000001"},
    {1e-17, " 1D-17"},
    {1.5e-16, " 1.5D-16"},
    {0.012345678901234567, " 1.234567890123457D-02"},
    {1e100, " 1D+100"},
    {std::numeric_limits<double>::max(), " 1.797693134862316D+308"},
};

TEST(FormatDecimal, KnownValuesGiveTheirTexts) {
    for (const Example& example : known_texts) {
        EXPECT_EQ(format_decimal(example.value), example.text) << hex_bits(example.value);
        EXPECT_EQ(format_through_buffer(example.value), example.text) << hex_bits(example.value);
        // The reference that the random cases are checked against agrees with them too.
        EXPECT_EQ(exact_format_decimal(example.value), example.text) << hex_bits(example.value);
    }
}

// Doubles whose text reads back as a neighbouring double with a text one unit away in the
// 16th digit. Each lies within a few units of 2^-64 (relative) of a tie of its 16th digit, where
// the bias and the rounded products of the scaling decide the digit (the exact-arithmetic
// reference, with no rounding in the scaling, gives the other digit for three of the six), and
// the double nearest to the text lies on the tie's other side. The second text is stable: read
// back, it is written the same.
struct NeighbourOnReadBack {
    std::uint64_t bits;
    const char* text;
    std::uint64_t read_back_bits;
    const char* read_back_text;
};

const NeighbourOnReadBack neighbours_on_read_back[] = {
    {0x24ED16815EFFAEAB, " 8.196046915945568D-131", 0x24ED16815EFFAEAC, " 8.196046915945569D-131"},
    {0x618D4ACAF2BD83FF, " 8.236431205879152D+161", 0x618D4ACAF2BD83FE, " 8.236431205879151D+161"},
    {0x24EE019B00A2B003, " 8.454811469646252D-131", 0x24EE019B00A2B004, " 8.454811469646253D-131"},
};

TEST(FormatDecimal, TextsNextToATieReadBackAsANeighbourOneUnitAway) {
    using talvor::numtext::parse_number;
    for (const NeighbourOnReadBack& row : neighbours_on_read_back) {
        const double x = from_bits(row.bits);
        EXPECT_EQ(format_decimal(x), row.text) << hex_bits(x);
        const double read_back = parse_number(row.text);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read_back), row.read_back_bits) << row.text;
        EXPECT_EQ(format_decimal(read_back), row.read_back_text) << hex_bits(read_back);
        EXPECT_EQ(format_decimal(parse_number(row.read_back_text)), row.read_back_text)
            << row.read_back_text;
    }
}

// Each layout at its edges: where the exponent form starts (|q| > 16 or p > 16), the
// three-digit exponent, and the extremes of the range.
TEST(FormatDecimal, LayoutBoundaries) {
    const Example cases[] = {
        {9999999999999998.0, " 9999999999999998"},        // p = 16: still positional
        {1e16 + 2, " 1D+16"},                             // only 16 significant digits survive
        {123456789012345.6, " 123456789012345.6"},        // p = 15, k = 16
        {0.1234567890123456, " .1234567890123456"},       // p = 0, q = −16
        {0.01234567890123456, " 1.234567890123456D-02"},  // q = −17
        {0.0000000000000012, " .0000000000000012"},       // p = −14, q = −16
        {0.00000000000000123, " 1.23D-15"},               // q = −17
        {1e-5, " .00001"},
        {-1.5e-300, "-1.5D-300"},
        {1e-99, " 1D-99"},
        {4.9406564584124654e-324, " 4.940656458412465D-324"},  // smallest subnormal
        {2.2250738585072014e-308, " 2.225073858507201D-308"},  // smallest normal
        {-std::numeric_limits<double>::max(), "-1.797693134862316D+308"},
        {0.9999999999999999, " .9999999999999999"},
        {9.5, " 9.5"},
    };
    for (const Example& example : cases) {
        EXPECT_EQ(format_through_buffer(example.value), example.text) << hex_bits(example.value);
    }
}

TEST(FormatDecimal, NonFiniteValuesHaveFixedTexts) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(format_through_buffer(infinity), " INF");
    EXPECT_EQ(format_through_buffer(-infinity), "-INF");
    EXPECT_EQ(format_through_buffer(std::numeric_limits<double>::quiet_NaN()), " NAN");
    EXPECT_EQ(format_through_buffer(-std::numeric_limits<double>::quiet_NaN()), " NAN");
    EXPECT_EQ(format_through_buffer(from_bits(0x7FF0000000000001)), " NAN");  // signalling
}

// The arithmetic is the library's own, so the floating-point unit's rounding mode must not
// change a single byte.
TEST(FormatDecimal, IgnoresTheRoundingMode) {
    const int saved = std::fegetround();
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const Example& example : known_texts) {
            EXPECT_EQ(format_decimal(example.value), example.text)
                << hex_bits(example.value) << " in rounding mode " << mode;
        }
    }
    std::fesetround(saved);
}

std::string integer_text(std::int64_t value) {
    return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value);
}

TEST(FormatDecimal, EveryIntegerUpToOneMillionPrintsAsItsDigits) {
    for (std::int64_t value = 0; value <= 1'000'000; ++value) {
        const auto x = static_cast<double>(value);
        ASSERT_EQ(format_decimal(x), integer_text(value));
        if (value != 0) {
            ASSERT_EQ(format_decimal(-x), integer_text(-value));
        }
    }
}

TEST(FormatDecimal, PowersOfTenAndTheirNeighboursPrintAsTheirDigits) {
    std::int64_t power = 1;
    for (int n = 0; n <= 15; ++n, power *= 10) {
        for (const std::int64_t value : {power - 1, power, power + 1, 2 * power, 9 * power}) {
            EXPECT_EQ(format_decimal(static_cast<double>(value)), integer_text(value));
        }
    }
    // The largest 16-digit integers and the doubles around 2^53, where the spacing becomes 2.
    for (const std::int64_t value :
         {std::int64_t{9'999'999'999'999'998}, std::int64_t{9'999'999'999'999'996},
          std::int64_t{9'007'199'254'740'991}, std::int64_t{9'007'199'254'740'992},
          std::int64_t{9'007'199'254'740'994}}) {
        EXPECT_EQ(format_decimal(static_cast<double>(value)), integer_text(value));
        EXPECT_EQ(format_decimal(-static_cast<double>(value)), integer_text(-value));
    }
}

// format_decimal's fast path writes the digits of an integer below 10^16 directly; the scaling
// path must give the same text for every such integer. Every integer up to 10^5, the powers of two
// and of ten with their neighbours, and random integers of every length from 1 to 16 digits, of
// both signs; and the values just off an integer, which both calls take by scaling.
TEST(FormatDecimal, SmallIntegerFastPathGivesTheTextOfTheScalingPath) {
    auto scaled = [](double x) {
        char buffer[talvor::numtext::format_decimal_max];
        return std::string(buffer, talvor::numtext::format_decimal_scaled(x, buffer));
    };
    std::vector<double> values;
    for (int value = 1; value <= 100'000; ++value) {
        values.push_back(value);
    }
    for (int n = 0; n <= 53; ++n) {
        const auto power = static_cast<double>(std::uint64_t{1} << n);
        values.insert(values.end(), {power - 1, power, power + 1});
    }
    std::uint64_t power = 1;
    for (int n = 0; n <= 16; ++n, power *= 10) {
        values.insert(values.end(), {static_cast<double>(power - 1), static_cast<double>(power),
                                     static_cast<double>(power + 1)});
    }
    std::mt19937_64 random(numtext_test::fixed_seed);
    const std::size_t count = numtext_test::case_count(100'000, 10'000'000);
    for (std::size_t i = 0; i < count; ++i) {
        const int digits = static_cast<int>(random() % 16) + 1;
        std::uint64_t bound = 1;
        for (int d = 0; d < digits; ++d) {
            bound *= 10;
        }
        const auto x = static_cast<double>(bound / 10 + random() % (bound - bound / 10));
        values.insert(values.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, 1e300)});
    }
    for (const double x : values) {
        if (x == 0) {
            continue;
        }
        ASSERT_EQ(format_decimal(x), scaled(x)) << hex_bits(x);
        ASSERT_EQ(format_decimal(-x), scaled(-x)) << hex_bits(-x);
    }
}

TEST(FormatDecimal, RandomIntegersOfUpToSixteenDigitsPrintAsTheirDigits) {
    std::mt19937_64 random(numtext_test::fixed_seed);
    const std::size_t count = numtext_test::case_count(100'000, 10'000'000);
    for (std::size_t i = 0; i < count; ++i) {
        // A digit count first, so that short integers are as common as long ones.
        const int digits = static_cast<int>(random() % 16) + 1;
        std::int64_t bound = 1;
        for (int d = 0; d < digits; ++d) {
            bound *= 10;
        }
        std::int64_t value =
            static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(bound));
        // Above 2^53 only the even integers are doubles.
        if (value > (std::int64_t{1} << 53)) {
            value &= ~std::int64_t{1};
        }
        if (random() & 1) {
            value = -value;
        }
        ASSERT_EQ(format_decimal(static_cast<double>(value)), integer_text(value));
    }
}

// Compares format_decimal with the exact reference. A difference is allowed only for a value
// within a few units of 2^−64 (relative) of a dividing line of the digit truncation; those are
// counted.
class ReferenceCheck {
  public:
    // The rounding errors of up to three scaling products, their stored powers, and the
    // correction by the stored 0.1, each at most 2^−64 relative: about 8 units in all.
    static constexpr double allowed_line_distance = 8.0;

    void check(double x) {
        ++checked_;
        const std::string text = format_decimal(x);
        const std::string expected = exact_format_decimal(x);
        if (text == expected) {
            return;
        }
        const double distance = exact_decimal(x).line_distance;
        if (distance <= allowed_line_distance) {
            ++near_line_;
            largest_distance_ = std::max(largest_distance_, distance);
            if (near_line_ <= 10) {
                std::cout << "  near a dividing line (" << distance
                          << " units of 2^-64): " << hex_bits(x) << " gives \"" << text
                          << "\", exact \"" << expected << "\"\n";
            }
            return;
        }
        ADD_FAILURE() << hex_bits(x) << " gives \"" << text << "\", exact \"" << expected << "\", "
                      << distance << " units of 2^-64 from a dividing line";
    }

    void report(const char* name) const {
        std::cout << name << ": " << checked_ << " values, " << near_line_
                  << " differ from the exact reference near a dividing line (largest distance "
                  << largest_distance_ << " units of 2^-64)\n";
        ::testing::Test::RecordProperty("values_checked", std::to_string(checked_));
        ::testing::Test::RecordProperty("near_line_differences", std::to_string(near_line_));
    }

  private:
    long checked_ = 0;
    long near_line_ = 0;
    double largest_distance_ = 0;
};

// The doubles around every power of ten, among them the ones just below it whose scaled value
// reaches T and takes the correction step. The decimal exponent changes between the largest
// double below 10^n and the smallest one at or above it, both among these three.
TEST(FormatDecimal, DoublesAroundEveryPowerOfTenMatchTheExactReference) {
    ReferenceCheck reference;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    for (int n = -308; n <= 308; ++n) {
        const double nearest = std::strtod(("1e" + std::to_string(n)).c_str(), nullptr);
        for (const double x :
             {std::nextafter(nearest, 0.0), nearest, std::nextafter(nearest, infinity)}) {
            reference.check(x);
            reference.check(-x);
        }
    }
    reference.report("doubles around powers of ten");
}

// Any finite double, every binary exponent equally often, subnormals included.
double random_finite_double(std::mt19937_64& random) {
    const std::uint64_t field = random() % 0x7FF;
    const std::uint64_t sign_and_fraction = random() & ~(std::uint64_t{0x7FF} << 52);
    return from_bits(sign_and_fraction | (field << 52));
}

TEST(FormatDecimal, RandomDoublesMatchTheExactReference) {
    ReferenceCheck reference;
    std::mt19937_64 random(numtext_test::fixed_seed);
    const std::size_t count = numtext_test::case_count(100'000, 5'000'000);
    for (std::size_t i = 0; i < count; ++i) {
        const double x = random_finite_double(random);
        if (x != 0) {
            reference.check(x);
        }
    }
    reference.report("random doubles");
}

// Where the scaling is exact, format_decimal must match the exact reference byte for byte,
// without the allowance for the rounding of the products: nothing else may err by a single unit
// of 2^−64, not the bias, the sixteen digits, the dropped zeros or the layout. (The comparisons
// above allow for the scaling's rounding, and so cannot see an error of that size made after
// it.) |x| below 1, with D = −n for n from 0 to 27, is scaled by 10^n: by stored powers that
// are exact (every one up to 10^27), in products that are exact while the significand of |x|
// times 5^n fits in 64 bits. So the significands are drawn with at most 64 − (bits of 5^n)
// bits, the full 53 for n up to 4. Such a y stays below T except for a double within
// 922 × 2^−64 below a power of ten, where the correction's rounded tenth comes in; the
// reference tells those apart, and they are left out.
TEST(FormatDecimal, ExactlyScaledValuesMatchTheExactReference) {
    std::mt19937_64 random(numtext_test::fixed_seed + 1);
    const std::size_t count = numtext_test::case_count(100'000, 5'000'000);
    std::size_t checked = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int n = static_cast<int>(random() % 28);
        std::uint64_t five_to_n = 1;
        for (int j = 0; j < n; ++j) {
            five_to_n *= 5;
        }
        const int bits = std::min(53, 64 - static_cast<int>(std::bit_width(five_to_n)));
        const std::uint64_t significand =
            (random() >> (64 - bits)) | (std::uint64_t{1} << (bits - 1));
        // 10^(−n−1) <= |x| < 10^−n spans a little over three binary exponents: one at random,
        // kept only when it gives D = −n.
        const int top_exponent = static_cast<int>(std::floor(-n * 3.321928094887362)) - 1;
        const int exponent = top_exponent - static_cast<int>(random() % 5);
        const double magnitude =
            std::ldexp(static_cast<double>(significand), exponent - (bits - 1));
        if (exact_decimal_exponent(magnitude) != -n) {
            continue;
        }
        const double x = random() % 2 == 0 ? magnitude : -magnitude;
        if (exact_decimal(x).exponent != -n) {
            continue;  // at or above T: the correction step
        }
        ++checked;
        ASSERT_EQ(format_decimal(x), exact_format_decimal(x)) << hex_bits(x);
    }
    // The draw must keep most of its values, or the check proves little.
    EXPECT_GT(checked, count / 2);
}

// The decimal exponent changes exactly at each power of ten: the smallest double at or above
// 10^n has D = n + 1, the largest one below it D = n.
TEST(DecimalExponent, ChangesExactlyAtEveryPowerOfTen) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    for (int n = -323; n <= 308; ++n) {
        double at = std::strtod(("1e" + std::to_string(n)).c_str(), nullptr);
        if (exact_decimal_exponent(at) == n) {
            at = std::nextafter(at, infinity);
        }
        const double below = std::nextafter(at, 0.0);
        ASSERT_EQ(exact_decimal_exponent(at), n + 1) << n;
        ASSERT_EQ(exact_decimal_exponent(below), n) << n;
        EXPECT_EQ(talvor::numtext::decimal_exponent(at), n + 1) << hex_bits(at);
        EXPECT_EQ(talvor::numtext::decimal_exponent(-at), n + 1) << hex_bits(-at);
        EXPECT_EQ(talvor::numtext::decimal_exponent(below), n) << hex_bits(below);
    }
    // The ends of the range: 10^−324 lies below the smallest subnormal, the largest double
    // below 10^309.
    EXPECT_EQ(talvor::numtext::decimal_exponent(std::numeric_limits<double>::denorm_min()), -323);
    EXPECT_EQ(talvor::numtext::decimal_exponent(std::numeric_limits<double>::max()), 309);
}

TEST(DecimalExponent, RandomDoublesMatchTheExactComparison) {
    std::mt19937_64 random(numtext_test::fixed_seed + 2);
    const std::size_t count = numtext_test::case_count(100'000, 5'000'000);
    for (std::size_t i = 0; i < count; ++i) {
        const double x = random_finite_double(random);
        if (x != 0) {
            ASSERT_EQ(talvor::numtext::decimal_exponent(x), exact_decimal_exponent(x))
                << hex_bits(x);
        }
    }
}

}  // namespace
