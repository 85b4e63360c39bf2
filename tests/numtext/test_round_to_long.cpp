#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>

#include <talvor/numtext.hpp>
#include "error/error.hpp"
#include "test_support.hpp"

namespace {

using talvor::numtext::round_to_long;

// The rounded value, or nothing when round_to_long raises Overflow (any other error fails).
std::optional<std::int32_t> rounded(double value) {
    try {
        return round_to_long(value);
    } catch (const talvor::RunError& error) {
        EXPECT_EQ(error.code(), talvor::error_number::overflow)
            << numtext_test::shown_double(value);
        return std::nullopt;
    }
}

constexpr std::optional<std::int32_t> overflow = std::nullopt;
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr std::int32_t long_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t long_max = std::numeric_limits<std::int32_t>::max();

struct Case {
    double value;
    std::optional<std::int32_t> result;
};

const Case table[] = {
    {0.5, 0},
    {1.5, 2},
    {2.5, 2},
    {3.5, 4},
    {-2.5, -2},
    {-3.5, -4},
    {2.49, 2},
    {2147483647.4, long_max},
    {2147483647.5, overflow},
    {-2147483648.5, long_min},
    {std::nextafter(-2147483648.5, -infinity), overflow},
    {4294967296.0, overflow},
    {1e10, overflow},
    // Zero and magnitudes up to one half.
    {0.0, 0},
    {-0.0, 0},
    {-0.5, 0},
    {std::nextafter(0.5, 1.0), 1},
    {std::nextafter(0.5, 0.0), 0},
    {std::numeric_limits<double>::denorm_min(), 0},
    {-std::numeric_limits<double>::min(), 0},
    // The edges of the range.
    {2147483647.0, long_max},
    {std::nextafter(2147483647.5, 0.0), long_max},
    {2147483648.0, overflow},
    {-2147483648.0, long_min},
    {-2147483647.5, long_min},  // a tie between −2147483647 and the even −2147483648
    {-2147483649.0, overflow},
    {std::numeric_limits<double>::max(), overflow},
    {-std::numeric_limits<double>::max(), overflow},
    // 2^52 and above are all integers; 2^52 − 0.5 is the last tie.
    {4503599627370495.5, overflow},
    {1048575.5, 1048576},
    {-1048574.5, -1048574},
    // Not numbers with a nearest integer.
    {infinity, overflow},
    {-infinity, overflow},
    {std::numeric_limits<double>::quiet_NaN(), overflow},
    {-std::numeric_limits<double>::quiet_NaN(), overflow},
};

TEST(RoundToLong, TableOfValues) {
    for (const Case& c : table) {
        EXPECT_EQ(rounded(c.value), c.result) << numtext_test::shown_double(c.value);
    }
}

// The rounding and the range test are made on the value's own bits: the floating-point unit's
// rounding mode must change nothing.
TEST(RoundToLong, IgnoresTheRoundingMode) {
    const int saved = std::fegetround();
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const Case& c : table) {
            EXPECT_EQ(rounded(c.value), c.result)
                << numtext_test::shown_double(c.value) << " in rounding mode " << mode;
        }
    }
    std::fesetround(saved);
}

// The expected result from the library's nearbyint, in the default mode (to nearest, ties to
// even), with the range test made on the rounded value.
std::optional<std::int32_t> reference(double value) {
    const double r = std::nearbyint(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(r);
}

TEST(RoundToLong, RandomDoublesMatchNearbyint) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    std::mt19937_64 random(numtext_test::fixed_seed);
    const std::size_t count = numtext_test::case_count(100'000, 10'000'000);
    for (std::size_t i = 0; i < count; ++i) {
        double value = 0;
        switch (random() % 3) {
            case 0:  // halves and quarters around the whole Long range, ties included
                value = static_cast<double>(
                            static_cast<std::int64_t>(random() % (std::uint64_t{1} << 35)) -
                            (std::int64_t{1} << 34)) /
                        4.0;
                break;
            case 1:  // any bit pattern with a binary exponent from −2 to 33
                value = std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52,
                                   static_cast<int>(random() % 36) - 2);
                value = random() % 2 == 0 ? value : -value;
                break;
            default: {  // any finite double, every binary exponent equally often
                const std::uint64_t field = random() % 0x7FF;
                const std::uint64_t sign_and_fraction = random() & ~(std::uint64_t{0x7FF} << 52);
                value = std::bit_cast<double>(sign_and_fraction | (field << 52));
                break;
            }
        }
        ASSERT_EQ(rounded(value), reference(value)) << numtext_test::shown_double(value);
    }
}

}  // namespace
