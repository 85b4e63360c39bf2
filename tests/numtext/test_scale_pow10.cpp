// The power tables, scale_pow10 and the digit count of a 64-bit integer.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <talvor/numtext.hpp>
#include "numtext/extended.hpp"
#include "numtext/pow10_tables.hpp"
#include "numtext/powers_of_ten.hpp"
#include "test_support.hpp"
#include "tests/numtext/big_integer.hpp"

namespace {

using numtext_test::BigInteger;
using talvor::numtext::Extended;

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

std::string describe(Extended x) {
    std::ostringstream text;
    text << std::hex << "0x" << x.significand() << std::dec << " * 2^(" << x.exponent() << " - 63)";
    return text.str();
}

struct Nearness {
    bool exact;
    bool nearest;
};

// Whether v = significand × 2^s, s = exponent − 63, is the Extended value nearest to the
// rational numerator / denominator (ties to even), by exact integer comparison. Everything is
// multiplied by denominator × 2^w, w chosen so that all powers of two are whole:
//   |v − n/d| <= half the gap  <=>  |sig × d × 2^(s + w) − n × 2^w| <= d × 2^(s − 1 + w),
// where the gap below a power-of-two significand is half as wide as the one above it.
Nearness check_nearest(Extended v, const BigInteger& numerator, const BigInteger& denominator) {
    const int s = v.exponent() - 63;
    const int w = (s < 0 ? -s : 0) + 2;
    const BigInteger scaled_value = (BigInteger(v.significand()) * denominator).shifted_left(s + w);
    const BigInteger scaled_exact = numerator.shifted_left(w);
    const bool above = scaled_value > scaled_exact;
    const BigInteger distance = above ? scaled_value - scaled_exact : scaled_exact - scaled_value;
    const bool narrow_gap = v.significand() == top_bit && !above;
    const BigInteger half_gap = denominator.shifted_left(s - 1 + w - (narrow_gap ? 1 : 0));
    const bool nearest = distance < half_gap || (distance == half_gap && v.significand() % 2 == 0);
    return {distance == BigInteger(0), nearest};
}

// The layout of the power tables, stated here and not taken from the code: one group per octal
// digit of |k| <= 383 (octal 577), entry (g, d) standing for 10^(d × 8^g), and in each group a
// place for every octal digit 0 to 7, of which the group holds the powers for 1 to `digits`:
//
//   group 0: 7 entries, 10^1, 10^2, ..., 10^7
//   group 1: 7 entries, 10^8, 10^16, ..., 10^56
//   group 2: 5 entries, 10^64, 10^128, ..., 10^320 (the top octal digit of 383 is 5)
struct GroupLayout {
    int digits;
    // The power of entry (g, 1), 8^g; entry (g, d) stands for d times it.
    int unit_power;
};
constexpr GroupLayout layout[] = {{7, 1}, {7, 8}, {5, 64}};
constexpr int group_count = 3;
constexpr int digit_slots = 8;

// The power of ten that entry (g, d) stands for, by the layout above.
constexpr int power_of_entry(int group, int digit) {
    return digit * layout[group].unit_power;
}

// The largest power reachable, 10^(7 + 56 + 320), is the largest |k| that scale_pow10 takes.
static_assert(power_of_entry(0, 7) + power_of_entry(1, 7) + power_of_entry(2, 5) == 383);

// Calls `check(group, digit)` for every entry (g, d) that the tables hold.
template <typename Check>
void for_each_entry(Check check) {
    for (int group = 0; group < group_count; ++group) {
        for (int digit = 1; digit <= layout[group].digits; ++digit) {
            check(group, digit);
        }
    }
}

Extended entry(bool down, int group, int digit) {
    return talvor::numtext::pow10_entry(down, group, static_cast<unsigned>(digit));
}

// The code's layout is the one above: the group count, the digits each group holds, the places
// per group, and the power each entry stands for.
TEST(Pow10Tables, LayoutIsThreeGroupsOfSevenSevenAndFive) {
    ASSERT_EQ(talvor::numtext::pow10_group_count, group_count);
    EXPECT_EQ(talvor::numtext::pow10_digit_slots, static_cast<std::size_t>(digit_slots));
    for (int group = 0; group < group_count; ++group) {
        EXPECT_EQ(talvor::numtext::pow10_group_digits[static_cast<std::size_t>(group)],
                  layout[group].digits)
            << "group " << group;
        for (int digit = 1; digit < digit_slots; ++digit) {
            EXPECT_EQ(talvor::numtext::pow10_power(group, digit), power_of_entry(group, digit))
                << "(" << group << ", " << digit << ")";
        }
    }
}

TEST(Pow10Tables, EveryEntryIsTheNearestExtendedToItsPower) {
    for_each_entry([](int group, int digit) {
        const int power = power_of_entry(group, digit);
        const BigInteger ten_to_power = BigInteger::power(10, power);
        const Extended up = entry(false, group, digit);
        const Extended down = entry(true, group, digit);
        for (const Extended value : {up, down}) {
            EXPECT_FALSE(value.negative()) << "10^±" << power;
            EXPECT_NE(value.significand() & top_bit, 0u) << "10^±" << power;
        }
        const Nearness up_check = check_nearest(up, ten_to_power, BigInteger(1));
        const Nearness down_check = check_nearest(down, BigInteger(1), ten_to_power);
        EXPECT_TRUE(up_check.nearest) << "10^" << power << ": " << describe(up);
        EXPECT_TRUE(down_check.nearest) << "10^-" << power << ": " << describe(down);
        // 10^n = 2^n × 5^n is exact in 64 bits while 5^n < 2^64, that is up to 10^27; of the
        // table's powers those up to 10^24.
        EXPECT_EQ(up_check.exact, power <= 24) << "10^" << power;
        EXPECT_FALSE(down_check.exact) << "10^-" << power;
    });
}

// The places of the digit 0, and of the digits that a group does not hold, hold exactly 1, so
// that a multiplication through them changes nothing.
TEST(Pow10Tables, PlacesWithoutAPowerHoldOne) {
    const Extended one = Extended::from_integer(1);
    for (const bool down : {false, true}) {
        for (int group = 0; group < group_count; ++group) {
            for (int digit = 0; digit < digit_slots; ++digit) {
                if (digit == 0 || digit > layout[group].digits) {
                    EXPECT_EQ(entry(down, group, digit), one)
                        << (down ? "down" : "up") << " (" << group << ", " << digit << ")";
                }
            }
        }
    }
}

// The check above must reject the neighbours of each entry, or it would prove nothing.
TEST(Pow10Tables, NearnessCheckRejectsNeighbouringValues) {
    for_each_entry([](int group, int digit) {
        const int power = power_of_entry(group, digit);
        const BigInteger ten_to_power = BigInteger::power(10, power);
        const Extended up = entry(false, group, digit);
        const Extended down = entry(true, group, digit);
        for (const std::uint64_t offset : {std::uint64_t{1}, ~std::uint64_t{0}}) {
            const Extended up_neighbour =
                Extended::from_parts(false, up.exponent(), up.significand() + offset);
            const Extended down_neighbour =
                Extended::from_parts(false, down.exponent(), down.significand() + offset);
            EXPECT_FALSE(check_nearest(up_neighbour, ten_to_power, BigInteger(1)).nearest)
                << "10^" << power;
            EXPECT_FALSE(check_nearest(down_neighbour, BigInteger(1), ten_to_power).nearest)
                << "10^-" << power;
        }
    });
}

// Exact as long as every factor and the product fit in 64 bits: 10^0 to 10^27.
TEST(ScalePow10, SmallPowersOfOneAreExact) {
    for (int k = 0; k <= 27; ++k) {
        const Extended x = talvor::numtext::scale_pow10(Extended::from_integer(1), k);
        const Nearness check = check_nearest(x, BigInteger::power(10, k), BigInteger(1));
        EXPECT_TRUE(check.exact) << "10^" << k << ": " << describe(x);
    }
    // 10^18 × 10^−18 is not exactly 1 (10^−18 is rounded), but within one rounding.
    const Extended n = Extended::from_integer(123'456'789'012'345'678);
    EXPECT_EQ(talvor::numtext::scale_pow10(n, 0), n);
    const Extended back = talvor::numtext::scale_pow10(talvor::numtext::scale_pow10(n, 5), -5);
    EXPECT_EQ(back.exponent(), n.exponent());
    EXPECT_LE(std::llabs(static_cast<long long>(back.significand() - n.significand())), 2);
}

TEST(ScalePow10, KeepsTheSignAndZero) {
    const Extended minus_two = Extended::from_integer(-2);
    EXPECT_EQ(talvor::numtext::scale_pow10(minus_two, 3), Extended::from_integer(-2000));
    EXPECT_TRUE(talvor::numtext::scale_pow10(Extended{}, 300).is_zero());
    EXPECT_TRUE(talvor::numtext::scale_pow10(Extended{}, -383).is_zero());
}

// scale_pow10 against the x87 unit multiplying by the same powers, each read by the C
// library's strtold (correctly rounded, and independent of the tables), in the same order:
// group 0, then 1, then 2.
TEST(ScalePow10, MatchesX87ChainOfRoundedPowers) {
    TALVOR_REQUIRE_X87();
#if TALVOR_TEST_HAS_X87
    const numtext_test::X87FullPrecision precision;
    long double up[group_count][digit_slots];
    long double down[group_count][digit_slots];
    for_each_entry([&](int group, int digit) {
        const int power = power_of_entry(group, digit);
        up[group][digit] = std::strtold(("1e" + std::to_string(power)).c_str(), nullptr);
        down[group][digit] = std::strtold(("1e-" + std::to_string(power)).c_str(), nullptr);
    });
    std::mt19937_64 random(numtext_test::fixed_seed);
    const std::size_t cases = numtext_test::case_count(100'000, 5'000'000);
    for (std::size_t i = 0; i < cases; ++i) {
        const Extended x =
            Extended::from_parts(random() % 2 == 0, static_cast<int>(random() % 200) - 100,
                                 numtext_test::random_significand(random));
        const int k = static_cast<int>(random() % 767) - 383;
        long double expected = numtext_test::to_long_double(x);
        int m = k < 0 ? -k : k;
        for (int group = 0; m != 0; ++group, m /= 8) {
            if (m % 8 != 0) {
                expected *= k < 0 ? down[group][m % 8] : up[group][m % 8];
            }
        }
        const Extended scaled = talvor::numtext::scale_pow10(x, k);
        ASSERT_EQ(scaled, numtext_test::from_long_double(expected))
            << describe(x) << " times 10^" << k << " gave " << describe(scaled);
    }
#endif
}

// The digit count at both sides of every power of ten and of two, where an estimate from the bit
// length would first go wrong, up to the largest 64-bit value.
TEST(PowersOfTen, DigitCountAtEveryPowerOfTenAndOfTwo) {
    EXPECT_EQ(talvor::numtext::decimal_digit_count(0), 0);
    std::vector<std::uint64_t> values = {UINT64_MAX};
    for (const std::uint64_t power : talvor::numtext::powers_of_ten) {
        values.insert(values.end(), {power - 1, power, power + 1});
    }
    for (int b = 0; b < 64; ++b) {
        const std::uint64_t power = std::uint64_t{1} << b;
        values.insert(values.end(), {power - 1, power, power + 1});
    }
    for (const std::uint64_t value : values) {
        if (value != 0) {
            EXPECT_EQ(talvor::numtext::decimal_digit_count(value),
                      static_cast<int>(std::to_string(value).size()))
                << value;
        }
    }
}

}  // namespace
