#include <bit>
#include <cstdint>

#include <talvor/numtext.hpp>
#include "error/error.hpp"
#include "numtext/binary64.hpp"
#include "numtext/rounding_shift.hpp"

namespace talvor::numtext {

namespace {

using binary64::exponent_bias;
using binary64::exponent_field_max;
using binary64::fraction_bits;
using binary64::fraction_mask;
using binary64::implicit_bit;

// Magnitudes of the Long range: 2^31 − 1 above zero, 2^31 below.
constexpr std::uint64_t long_max_magnitude = 0x7FFFFFFF;
constexpr std::uint64_t long_min_magnitude = 0x80000000;

// The magnitude of the rounded value, or a number above 2^31 when it is too large for a Long.
// Computed from the fields of the double, so the floating-point unit's rounding mode plays no
// part.
std::uint64_t rounded_magnitude(int exponent_field, std::uint64_t fraction) noexcept {
    // A subnormal is below 2^−1022 and rounds to 0; a normal value is significand × 2^scale.
    if (exponent_field == 0) {
        return 0;
    }
    const std::uint64_t significand = implicit_bit | fraction;
    const int scale = exponent_field - exponent_bias - fraction_bits;
    if (scale >= 0) {
        // From 2^52 up every double is an integer, and all of them are beyond the Long range.
        return long_min_magnitude + 1;
    }
    // The significand shifted right by −scale places. Every significand is below 2^53, so from
    // 54 places on the value is below 1/2.
    const int shift = -scale;
    if (shift > fraction_bits + 1) {
        return 0;
    }
    return shift_right_round_to_even(significand, shift);
}

}  // namespace

std::int32_t round_to_long(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int exponent_field = static_cast<int>((bits >> fraction_bits) & exponent_field_max);
    // A NaN or an infinity has no nearest integer.
    if (exponent_field == exponent_field_max) {
        raise_error(error_number::overflow);
    }
    // The test of the range is made on the rounded value: −2147483648.5 rounds to the even
    // −2147483648 and is accepted, 2147483647.5 rounds to 2147483648 and is not.
    const std::uint64_t magnitude = rounded_magnitude(exponent_field, bits & fraction_mask);
    if (magnitude > (negative ? long_min_magnitude : long_max_magnitude)) {
        raise_error(error_number::overflow);
    }
    // Negated in unsigned arithmetic, so that 2^31 gives −2147483648 without overflow.
    // cppcheck-suppress redundantAssignment ; cppcheck 2.10 reads `negative ? T{0} - m` as a store
    const std::uint64_t result = negative ? std::uint64_t{0} - magnitude : magnitude;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
}

}  // namespace talvor::numtext
