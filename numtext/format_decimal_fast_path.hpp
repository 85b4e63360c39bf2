// format_decimal's fast path (internal to the number library; format_decimal.cpp alone includes
// it): a shortcut beside the general rule of format_decimal.cpp, format_decimal_scaled, that
// writes the very text of that rule for a value whose magnitude is an integer below 10^16,
// from the integer's digits and without scaling. Beside it stands why the texts are the same,
// and a test compares the two.
//
// It is defined here, in an unnamed namespace, rather than in a translation unit of its own, so
// that the compilers build it into format_decimal as before: called as a function of its own it
// costs format_decimal a sixth more instructions on integers, and a fifteenth more on the other
// values, which ask it first. small_integer_fast_path is marked [[maybe_unused]] for the check
// that the header compiles alone.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "numtext/binary64.hpp"
#include "numtext/decimal_digits.hpp"
#include "numtext/powers_of_ten.hpp"

namespace talvor::numtext {

// Definitions in an unnamed namespace in a header, on purpose (see the top of the file): one
// translation unit includes it, and the compilers build them into format_decimal.
// NOLINTBEGIN(cert-dcl59-cpp, misc-definitions-in-headers)
namespace {

constexpr std::uint64_t ten_to_the_16_bits = 0x4341'C379'37E0'8000u;
static_assert(std::bit_cast<std::uint64_t>(1e16) == ten_to_the_16_bits);

// Whether the magnitude (finite, not zero) is an integer below 10^16, and if so its value.
// Below 10^16 < 2^54 the value is significand × 2^(biased_exponent − 1075) with a 53-bit
// significand, so it is an integer when biased_exponent >= 1075 or when the significand's
// lowest 1075 − biased_exponent bits are 0.
bool small_integer_value(std::uint64_t magnitude_bits, std::uint64_t& integer) noexcept {
    if (magnitude_bits >= ten_to_the_16_bits) {
        return false;
    }
    const int biased_exponent = static_cast<int>(magnitude_bits >> binary64::fraction_bits);
    // Below 1 (subnormals among them) there is no integer but 0, which is handled before.
    if (biased_exponent < 1023) {
        return false;
    }
    const std::uint64_t significand =
        (magnitude_bits & binary64::fraction_mask) | binary64::implicit_bit;
    const int shift = 1075 - biased_exponent;
    if (shift <= 0) {
        integer = significand << -shift;
        return true;
    }
    if ((significand & ((std::uint64_t{1} << shift) - 1)) != 0) {
        return false;
    }
    integer = significand >> shift;
    return true;
}

// The text of a value whose magnitude is an integer below 10^16: the sign position, then the
// decimal digits of the integer without zeros in front. False, with nothing written, for any
// other value. Precondition: the value is finite and not zero.
//
// For such an integer the scaling path writes exactly these characters. With D its digits,
// decimal_exponent gives E = D, and |x| / 10^D = I / 10^16 for the sixteen-digit integer
// I = |x| × 10^(16 − D). scale_pow10(|x|, −D) makes at most two multiplications (|D| <= 16 is
// at most two octal digits), by stored reciprocals within 2^−64 of their values, each rounded
// to within 2^−64, so y = (I / 10^16)(1 + η) with |η| < 5 × 2^−64. Then
// y <= (1 − 10^−16)(1 + η) is below T = 1 − 922 × 2^−64 (10^−16 exceeds 922 × 2^−64 +
// 5 × 2^−64), so there is no correction, and F × 10^16 = I(1 + η) + 922 × 10^16 / 2^64 lies
// within I + 0.49982 ± 10^16 × 5 × 2^−64, that is between I + 0.4971 and I + 0.5026: its
// integer part, the sixteen digits, is I. Its trailing zeros dropped, k <= D = p <= 16 and
// q = p − k >= 0, so the layout is the positional one without a point: the k digits and p − k
// zeros, the digits of |x|. FormatDecimal.SmallIntegerFastPathGivesTheTextOfTheScalingPath
// compares the two paths on many integers of every length.
[[maybe_unused]] bool small_integer_fast_path(std::uint64_t bits, char* buffer,
                                              std::size_t& length) noexcept {
    std::uint64_t integer = 0;
    if (!small_integer_value(bits & ~binary64::sign_bit, integer)) {
        return false;
    }
    buffer[0] = (bits & binary64::sign_bit) != 0 ? '-' : ' ';
    char digits[max_significant_digits];
    write_sixteen_digits(integer, digits);
    const int count = decimal_digit_count(integer);
    std::copy_n(digits + max_significant_digits - count, count, buffer + 1);
    length = 1 + static_cast<std::size_t>(count);
    return true;
}

}  // namespace
// NOLINTEND(cert-dcl59-cpp, misc-definitions-in-headers)

}  // namespace talvor::numtext
