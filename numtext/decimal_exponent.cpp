// The decimal exponent D, with 10^(D − 1) <= |x| < 10^D, found exactly.
//
// For positive doubles the order of the values is the order of their bit patterns, so |x| >= 10^n
// exactly when the bits of |x| are at least those of the smallest double that is not below
// 10^n. Those thresholds are computed at compile time with exact integer arithmetic, for every n
// from −324 (10^−324 lies below the smallest subnormal) to 308 (the largest double is below
// 10^309).
#include "numtext/decimal_exponent.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "numtext/binary64.hpp"
#include "numtext/exact_integer.hpp"

namespace talvor::numtext {

namespace {

using binary64::exponent_bias;
using binary64::fraction_bits;
using binary64::infinity_bits;
using binary64::lowest_bit_exponent;
using binary64::sign_bit;

constexpr int lowest_threshold_power = -324;
constexpr int highest_threshold_power = 309;
constexpr int threshold_count = highest_threshold_power - lowest_threshold_power + 1;

// The bits of the smallest double at or above (n + f) × 2^scale, where f = 0 when `exact`, and
// 0 < f < 1 otherwise. Precondition: the value lies below the largest double, and when it is
// not exact, n has at least 53 bits.
//
// The double keeps the bits of n from position lowest_kept up, lowest_kept chosen so that it
// keeps 53 bits, or fewer when its lowest bit would otherwise fall below 2^−1074 (the
// lowest_bit_exponent); anything below them rounds up. They form `significand` (up to 2^53,
// after rounding up), whose lowest bit stands for 2^(scale + lowest_kept), and the bits of the
// double are (field << 52) + significand with field = scale + lowest_kept + 1074: with
// significand >= 2^52 its leading bit adds the one that the biased exponent field + 1 needs, a
// carry to significand = 2^53 moves to the next binade by the same addition, and with field = 0
// (the lowest bit 2^−1074) the pattern is the subnormal significand itself.
constexpr std::uint64_t smallest_double_not_below(const ExactInteger& n, int scale, bool exact) {
    const int lowest_kept =
        std::max(n.bit_length() - (fraction_bits + 1), lowest_bit_exponent - scale);
    std::uint64_t significand = 0;
    if (lowest_kept <= 0) {
        // lowest_kept >= n.bit_length() − 53 >= −53: the shift is at most 53. (The analyzer does
        // not bound bit_length; and the function runs at compile time only, where a shift out of
        // range would stop the build.)
        // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
        significand = n.word_at(0) << -lowest_kept;
    } else {
        significand = n.word_at(lowest_kept);
        if (!exact || n.any_bit_below(lowest_kept)) {
            ++significand;
        }
    }
    const auto field = static_cast<std::uint64_t>(scale + lowest_kept - lowest_bit_exponent);
    return (field << fraction_bits) + significand;
}

constexpr std::array<std::uint64_t, threshold_count> make_thresholds() {
    std::array<std::uint64_t, threshold_count> thresholds{};
    // 10^n = 5^n × 2^n, exact.
    ExactInteger five_power = ExactInteger::power_of_two(0);
    for (int n = 0; n < highest_threshold_power; ++n) {
        thresholds[static_cast<std::size_t>(n - lowest_threshold_power)] =
            smallest_double_not_below(five_power, n, true);
        five_power.multiply_small(5);
    }
    // 10^309 is beyond every finite double; the bits of infinity stand for it.
    thresholds[highest_threshold_power - lowest_threshold_power] = infinity_bits;
    // 10^−m = (2^1023 / 5^m) × 2^(−1023 − m). The quotient is floor(2^1023 / 5^m) plus a
    // fraction that is never zero (no power of two is a multiple of 5), and the floor of a floor
    // divided by 5 is the floor of the whole division: each step divides the last one by 5. At
    // m = 324 the quotient still has 1023 − 753 bits, more than the 53 the double needs.
    ExactInteger quotient = ExactInteger::power_of_two(1023);
    for (int m = 1; m <= -lowest_threshold_power; ++m) {
        quotient.divide_small(5);
        thresholds[static_cast<std::size_t>(-m - lowest_threshold_power)] =
            smallest_double_not_below(quotient, -1023 - m, false);
    }
    return thresholds;
}

constexpr std::array<std::uint64_t, threshold_count> power_of_ten_thresholds = make_thresholds();

// Bits of the smallest double at or above 10^n.
constexpr std::uint64_t threshold(int n) noexcept {
    return power_of_ten_thresholds[static_cast<std::size_t>(n - lowest_threshold_power)];
}

static_assert(threshold(0) == std::bit_cast<std::uint64_t>(1.0));
static_assert(threshold(22) == std::bit_cast<std::uint64_t>(1e22));
// 10^−324 lies below the smallest subnormal, which is therefore its threshold.
static_assert(threshold(-324) == 1);

// floor(log10 2^e) for a binary exponent e, with 78913 / 2^18 standing for log10 2.
constexpr int floor_log10_of_power_of_two(int e) noexcept {
    return (e * 78913) >> 18;
}

// The estimate is exact for every binary exponent of a double: 2^e is itself a double, so its
// floor(log10) is the n whose thresholds enclose it.
constexpr bool estimate_exact_for_every_binary_exponent() {
    for (int e = lowest_bit_exponent; e <= exponent_bias; ++e) {
        const std::uint64_t bits =
            // cppcheck-suppress knownConditionTrueFalse ; false for e below −1022, the subnormals
            e >= 1 - exponent_bias ? static_cast<std::uint64_t>(e + exponent_bias) << fraction_bits
                                   : std::uint64_t{1} << (e - lowest_bit_exponent);
        const int n = floor_log10_of_power_of_two(e);
        if (bits < threshold(n) || bits >= threshold(n + 1)) {
            return false;
        }
    }
    return true;
}
static_assert(estimate_exact_for_every_binary_exponent());

}  // namespace

int decimal_exponent(double value) noexcept {
    const std::uint64_t magnitude_bits = std::bit_cast<std::uint64_t>(value) & ~sign_bit;
    const int exponent_field = static_cast<int>(magnitude_bits >> fraction_bits);
    const int binary_exponent =
        exponent_field != 0
            ? exponent_field - exponent_bias
            : static_cast<int>(std::bit_width(magnitude_bits)) - 1 + lowest_bit_exponent;
    // With e = binary_exponent and n = floor(log10 2^e): 10^n <= 2^e <= |x| < 2^(e + 1) <
    // 10^(n + 2), so D − 1 is n or n + 1, and one comparison with the exact threshold of
    // 10^(n + 1) decides. n is at most 307, so the table holds that threshold.
    const int n = floor_log10_of_power_of_two(binary_exponent);
    return n + 1 + (magnitude_bits >= threshold(n + 1) ? 1 : 0);
}

}  // namespace talvor::numtext
