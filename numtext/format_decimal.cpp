#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include <talvor/numtext.hpp>
#include "numtext/binary64.hpp"
#include "numtext/decimal_exponent.hpp"
#include "numtext/extended.hpp"
#include "numtext/format_decimal_scaled.hpp"
#include "numtext/powers_of_ten.hpp"
#include "numtext/wide_multiply.hpp"

namespace talvor::numtext {

namespace {

using binary64::fraction_bits;
using binary64::fraction_mask;
using binary64::implicit_bit;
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
// F is held in fixed point with 128 fraction bits, a high and a low word. y has exponent −4 to
// −1, so it has at most 67 fraction bits and is held exactly; the bias is 922 in the high word,
// and the sum cannot carry out because y < T. Multiplying F by 10 sixteen times and taking off
// the integer part as the next digit each time yields the sixteen digits of floor(F × 10^16),
// which one exact 128 × 54-bit product gives directly. F < 1 keeps it below 10^16; F >= 0.1
// keeps the first digit non-zero.
std::uint64_t sixteen_digits(Extended y) noexcept {
    const int dropped = -1 - y.exponent();
    const std::uint64_t high = (y.significand() >> dropped) + digit_bias;
    const std::uint64_t low = dropped == 0 ? 0 : y.significand() << (64 - dropped);
    // F × 10^16 × 2^128 = high × 10^16 × 2^64 + low × 10^16; its integer part is the top word.
    const WideProduct high_part = multiply_wide(high, ten_to_the_16);
    const WideProduct low_part = multiply_wide(low, ten_to_the_16);
    const std::uint64_t middle = high_part.low + low_part.high;
    return high_part.high + (middle < high_part.low ? 1 : 0);
}

// The characters "00" to "99".
constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

void write_two_digits(std::uint32_t value, char* out) noexcept {
    out[0] = digit_pairs[2 * value];
    out[1] = digit_pairs[2 * value + 1];
}

// `value` below 10^8 as eight digits, with leading zeros.
void write_eight_digits(std::uint32_t value, char* out) noexcept {
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value % 10000;
    write_two_digits(high / 100, out);
    write_two_digits(high % 100, out + 2);
    write_two_digits(low / 100, out + 4);
    write_two_digits(low % 100, out + 6);
}

// `value` below 10^16 as sixteen digits, with leading zeros.
void write_sixteen_digits(std::uint64_t value, char* out) noexcept {
    write_eight_digits(static_cast<std::uint32_t>(value / 100'000'000), out);
    write_eight_digits(static_cast<std::uint32_t>(value % 100'000'000), out + 8);
}

// Eight characters as one word, the first in the lowest byte, whatever the byte order.
std::uint64_t load_eight(const char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i) {
            swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFF);
        }
        word = swapped;
    }
    return word;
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

constexpr int significant_digits = 16;

char* write_zeros(int count, char* out) noexcept {
    return std::fill_n(out, count, '0');
}

char* write_digits(const char* digits, int count, char* out) noexcept {
    return std::copy_n(digits, count, out);
}

// d1[.d2...dk]D±[h]tu, the exponent being that of d1, p − 1.
char* write_exponent_form(const char* digits, int k, int p, char* out) noexcept {
    *out++ = digits[0];
    if (k > 1) {
        *out++ = '.';
        out = write_digits(digits + 1, k - 1, out);
    }
    *out++ = 'D';
    const int exponent = p - 1;
    *out++ = exponent >= 0 ? '+' : '-';
    auto magnitude = static_cast<std::uint32_t>(exponent >= 0 ? exponent : -exponent);
    if (magnitude >= 100) {
        *out++ = static_cast<char>('0' + magnitude / 100);
        magnitude %= 100;
    }
    write_two_digits(magnitude, out);
    return out + 2;
}

char* write_layout(const char* digits, int k, int p, char* out) noexcept {
    const int q = p - k;
    if (q > significant_digits || q < -significant_digits || p > significant_digits) {
        return write_exponent_form(digits, k, p, out);
    }
    if (p <= 0) {
        // No "0" before the point.
        *out++ = '.';
        out = write_zeros(-p, out);
        return write_digits(digits, k, out);
    }
    if (k <= p) {
        out = write_digits(digits, k, out);
        return write_zeros(p - k, out);
    }
    out = write_digits(digits, p, out);
    *out++ = '.';
    return write_digits(digits + p, k - p, out);
}

std::size_t write_non_finite(std::uint64_t bits, char* buffer) noexcept {
    const bool nan = (bits & fraction_mask) != 0;
    const char* text = nan ? " NAN" : (bits & sign_bit) != 0 ? "-INF" : " INF";
    std::copy_n(text, 4, buffer);
    return 4;
}

// ---------------------------------------------------------------------------------------------
// Integers below 10^16.

constexpr std::uint64_t ten_to_the_16_bits = 0x4341'C379'37E0'8000u;
static_assert(std::bit_cast<std::uint64_t>(1e16) == ten_to_the_16_bits);

// Whether the magnitude (finite, not zero) is an integer below 10^16, and if so its value.
// Below 10^16 < 2^54 the value is significand × 2^(e − 1075) with a 53-bit significand, so it
// is an integer when e >= 1075 or when the significand's lowest 1075 − e bits are 0.
bool small_integer_value(std::uint64_t magnitude_bits, std::uint64_t& value) noexcept {
    if (magnitude_bits >= ten_to_the_16_bits) {
        return false;
    }
    const int biased_exponent = static_cast<int>(magnitude_bits >> fraction_bits);
    // Below 1 (subnormals among them) there is no integer but 0, which is handled before.
    if (biased_exponent < 1023) {
        return false;
    }
    const std::uint64_t significand = (magnitude_bits & fraction_mask) | implicit_bit;
    const int shift = 1075 - biased_exponent;
    if (shift <= 0) {
        value = significand << -shift;
        return true;
    }
    if ((significand & ((std::uint64_t{1} << shift) - 1)) != 0) {
        return false;
    }
    value = significand >> shift;
    return true;
}

// The decimal digits of `value` (1 <= value < 10^16), without leading zeros.
//
// For such an integer the scaling path writes exactly these characters. With D its digits,
// decimal_exponent gives E = D, and V / 10^D = M / 10^16 for the 16-digit integer
// M = V × 10^(16 − D). scale_pow10(V, −D) makes at most two multiplications (|D| <= 16 is at
// most two octal digits), by stored reciprocals within 2^−64 of their values, each rounded to
// within 2^−64, so y = (M / 10^16)(1 + η) with |η| < 5 × 2^−64. Then y <= (1 − 10^−16)(1 + η) is
// below T = 1 − 922 × 2^−64 (10^−16 exceeds 922 × 2^−64 + 5 × 2^−64), so there is no
// correction, and F × 10^16 = M(1 + η) + 922 × 10^16 / 2^64 lies within
// M + 0.49982 ± 10^16 × 5 × 2^−64, that is between M + 0.4971 and M + 0.5026: its integer part,
// the sixteen digits, is M. Its trailing zeros dropped, k <= D = p <= 16 and q = p − k >= 0, so
// the layout is the positional one without a point: the k digits and p − k zeros, the digits of
// V. A test compares the two paths on many integers of every length.
std::size_t write_small_integer(std::uint64_t value, char* out) noexcept {
    char digits[significant_digits];
    write_sixteen_digits(value, digits);
    const int count = decimal_digit_count(value);
    std::copy_n(digits + significant_digits - count, count, out);
    return static_cast<std::size_t>(count);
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
    int exponent = decimal_exponent(magnitude);
    Extended y = scale_pow10(Extended::from_double(magnitude), -exponent);
    if (compare_magnitude(y, correction_threshold) >= 0) {
        ++exponent;
        y = y * stored_tenth;
    }

    const std::uint64_t all_digits = sixteen_digits(y);
    char digits[significant_digits];
    write_sixteen_digits(all_digits, digits);
    const char* end =
        write_layout(digits, digits_without_trailing_zeros(digits), exponent, buffer + 1);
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
    std::uint64_t integer = 0;
    if (small_integer_value(magnitude_bits, integer)) {
        buffer[0] = (bits & sign_bit) != 0 ? '-' : ' ';
        return 1 + write_small_integer(integer, buffer + 1);
    }
    return format_decimal_scaled(value, buffer);
}

std::string format_decimal(double value) {
    char buffer[format_decimal_max];
    return std::string(buffer, format_decimal(value, buffer));
}

}  // namespace talvor::numtext
