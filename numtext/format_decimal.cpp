// format_decimal: the decimal text of a double.
//
// The quantities of the formatting rules and their names here:
//
//   x, |x|       the value and its magnitude                value, magnitude
//   D            with 10^(D − 1) <= |x| < 10^D               decimal_exponent(magnitude)
//   E            the power of ten of the scaling, taken as D scale_exponent
//   y            |x| × 10^−E through scale_pow10            scaled
//   T            the threshold 1 − 922 × 2^−64              correction_threshold
//   0.1          the stored tenth of the correction         stored_tenth
//   the bias     922 × 2^−64                                digit_bias
//   F            y plus the bias, in fixed point            biased_high:biased_low
//   d1 ... d16   the sixteen digits                         digits
//   k            the digits left without trailing zeros     kept_digits
//   p            E after the correction: |x| is about 0.d1 ... dk × 10^p
//                                                           point_exponent
//   q            p − k, the exponent of the last digit      last_digit_exponent
//   n            16, the most significant digits            max_significant_digits
//
// This file holds the general rule, format_decimal_scaled, and format_decimal, which takes it
// for every finite value but zero and the integers below 10^16. Those the fast path beside it,
// small_integer_fast_path in format_decimal_fast_path.hpp, writes from their digits without
// scaling: the very text of the rule, as it shows and a test checks. The digit writers that
// both use are in decimal_digits.hpp.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

#include <talvor/numtext.hpp>
#include "numtext/binary64.hpp"
#include "numtext/decimal_digits.hpp"
#include "numtext/decimal_exponent.hpp"
#include "numtext/extended.hpp"
#include "numtext/format_decimal_fast_path.hpp"
#include "numtext/format_decimal_scaled.hpp"
#include "numtext/load_bytes.hpp"
#include "numtext/wide_multiply.hpp"

namespace talvor::numtext {

namespace {

using binary64::fraction_mask;
using binary64::infinity_bits;
using binary64::sign_bit;

// ---------------------------------------------------------------------------------------------
// Scaling, correction and digits.

// The threshold T = 1 − 922 × 2^−64, just below 1: with y below T, y plus the bias stays below
// 1.
constexpr Extended correction_threshold = Extended::from_parts(false, -1, 0xFFFFFFFFFFFFFC66);
static_assert(std::uint64_t{0} - correction_threshold.significand() == 922);

// 0.1 to the nearest Extended: 10 × 0xCCCCCCCCCCCCCCCD = 2^67 + 2, so the stored value is
// 0.1 + 0.2 × 2^−67, within half a unit (2^−67) of 0.1.
constexpr Extended stored_tenth = Extended::from_parts(false, -4, 0xCCCCCCCCCCCCCCCD);
static_assert(multiply_wide(stored_tenth.significand(), 10) == WideProduct{8, 2});

// The digit bias, 922 × 2^−64: 0.49982 of a unit in the 16th decimal place of a fraction in
// [0.1, 1), just under half, so that truncating after the 16th digit rounds to nearest.
constexpr std::uint64_t digit_bias = 922;

constexpr std::uint64_t ten_to_the_16 = 10'000'000'000'000'000;

// The first sixteen decimal digits of F = y + 922 × 2^−64, as one integer of exactly sixteen
// digits. Precondition: 2^−4 <= y < T.
//
// F is held in fixed point with 128 fraction bits, in biased_high and biased_low. y has
// exponent −4 to −1, so it has at most 67 fraction bits and is held exactly; the bias is 922 in
// biased_high, and the sum cannot carry out because y < T. Multiplying F by 10 sixteen times
// and taking off the integer part as the next digit each time yields the sixteen digits of
// floor(F × 10^16), which one exact 128 × 54-bit product gives directly. F < 1 keeps it below
// 10^16; F >= 0.1 keeps the first digit non-zero.
std::uint64_t sixteen_digits(Extended scaled) noexcept {
    // 0 to 3: the precondition's exponents, which the analyzer cannot follow through scale_pow10.
    const int dropped = -1 - scaled.exponent();
    // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
    const std::uint64_t biased_high = (scaled.significand() >> dropped) + digit_bias;
    const std::uint64_t biased_low = dropped == 0 ? 0 : scaled.significand() << (64 - dropped);
    // F × 10^16 × 2^128 = biased_high × 10^16 × 2^64 + biased_low × 10^16; its integer part is
    // the top word.
    const WideProduct high_part = multiply_wide(biased_high, ten_to_the_16);
    const WideProduct low_part = multiply_wide(biased_low, ten_to_the_16);
    const std::uint64_t middle = high_part.low + low_part.high;
    return high_part.high + (middle < high_part.low ? 1 : 0);
}

// k: how many of the sixteen digits are left when the trailing "0" characters are dropped.
// Each half is compared with "00000000" as one word; the highest byte that differs is the last
// digit kept. The first digit is never "0", so at least one stays.
int digits_without_trailing_zeros(const char* digits) noexcept {
    constexpr std::uint64_t zeros = 0x3030'3030'3030'3030u;
    // With the highest differing bit at 63 − z, its byte is (63 − z) / 8, and the count of
    // bytes up to it (71 − z) / 8.
    const std::uint64_t high = load_eight(digits + 8) ^ zeros;
    if (high != 0) {
        return 8 + (71 - std::countl_zero(high)) / 8;
    }
    return (71 - std::countl_zero(load_eight(digits) ^ zeros)) / 8;
}

// ---------------------------------------------------------------------------------------------
// Layout of the digit record: digits d1 ... dk (d1 and dk not "0") and exponent p, the
// magnitude being 0.d1...dk × 10^p.

char* write_zeros(int count, char* out) noexcept {
    return std::fill_n(out, count, '0');
}

char* write_digits(const char* digits, int count, char* out) noexcept {
    return std::copy_n(digits, count, out);
}

// d1[.d2...dk]D±[h]tu, the exponent being that of d1, p − 1.
char* write_exponent_form(const char* digits, int kept_digits, int point_exponent,
                          char* out) noexcept {
    *out++ = digits[0];
    if (kept_digits > 1) {
        *out++ = '.';
        out = write_digits(digits + 1, kept_digits - 1, out);
    }
    *out++ = 'D';
    const int first_digit_exponent = point_exponent - 1;
    *out++ = first_digit_exponent >= 0 ? '+' : '-';
    auto magnitude = static_cast<std::uint32_t>(first_digit_exponent >= 0 ? first_digit_exponent
                                                                          : -first_digit_exponent);
    if (magnitude >= 100) {
        *out++ = static_cast<char>('0' + magnitude / 100);
        magnitude %= 100;
    }
    write_two_digits(magnitude, out);
    return out + 2;
}

// The exponent form when the positional one would have more than 16 digits after the point
// (q < −16) or before it (p > 16); otherwise the positional form. A last digit more than 16
// places above the point (q > 16) also asks for the exponent form, and needs no test of its
// own: k >= 1 (the first digit is never "0"), so q = p − k < p, and q > 16 implies p > 16.
char* write_layout(const char* digits, int kept_digits, int point_exponent, char* out) noexcept {
    const int last_digit_exponent = point_exponent - kept_digits;
    if (last_digit_exponent < -max_significant_digits || point_exponent > max_significant_digits) {
        return write_exponent_form(digits, kept_digits, point_exponent, out);
    }
    if (point_exponent <= 0) {
        // No "0" before the point.
        *out++ = '.';
        out = write_zeros(-point_exponent, out);
        return write_digits(digits, kept_digits, out);
    }
    if (kept_digits <= point_exponent) {
        out = write_digits(digits, kept_digits, out);
        return write_zeros(point_exponent - kept_digits, out);
    }
    out = write_digits(digits, point_exponent, out);
    *out++ = '.';
    return write_digits(digits + point_exponent, kept_digits - point_exponent, out);
}

std::size_t write_non_finite(std::uint64_t bits, char* buffer) noexcept {
    const bool nan = (bits & fraction_mask) != 0;
    const char* text = nan ? " NAN" : (bits & sign_bit) != 0 ? "-INF" : " INF";
    std::copy_n(text, 4, buffer);
    return 4;
}

}  // namespace

std::size_t format_decimal_scaled(double value, char* buffer) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t magnitude_bits = bits & ~sign_bit;
    buffer[0] = (bits & sign_bit) != 0 ? '-' : ' ';

    // With E = D the scaled value lies in [0.1, 1) up to a few units of 2^−64, so one
    // correction suffices: only a value within 922 × 2^−64 (relative) below 10^D reaches T, and
    // a tenth of it is close to 0.1. Starting from D − 1 instead, such a value would still be
    // at or above T after the one correction, and its first digit would come out as 10.
    const auto magnitude = std::bit_cast<double>(magnitude_bits);
    int scale_exponent = decimal_exponent(magnitude);
    Extended scaled = scale_pow10(Extended::from_double(magnitude), -scale_exponent);
    if (compare_magnitude(scaled, correction_threshold) >= 0) {
        ++scale_exponent;
        scaled = scaled * stored_tenth;
    }
    const int point_exponent = scale_exponent;

    char digits[max_significant_digits];
    write_sixteen_digits(sixteen_digits(scaled), digits);
    const char* end =
        write_layout(digits, digits_without_trailing_zeros(digits), point_exponent, buffer + 1);
    return static_cast<std::size_t>(end - buffer);
}

std::size_t format_decimal(double value, char* buffer) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t magnitude_bits = bits & ~sign_bit;
    if (magnitude_bits >= infinity_bits) {
        return write_non_finite(bits, buffer);
    }
    // +0 and −0 alike: the sign position stays blank.
    if (magnitude_bits == 0) {
        buffer[0] = ' ';
        buffer[1] = '0';
        return 2;
    }
    std::size_t length = 0;
    if (small_integer_fast_path(bits, buffer, length)) {
        return length;
    }
    return format_decimal_scaled(value, buffer);
}

std::string format_decimal(double value) {
    char buffer[format_decimal_max];
    return std::string(buffer, format_decimal(value, buffer));
}

}  // namespace talvor::numtext
