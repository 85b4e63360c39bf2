// DecimalNumber: what the value of a decimal number depends on, as the parser's general reader
// and its plain-number fast path both give it, and the quantities both derive from it
// (internal to the number library).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace talvor::numtext {

// The first 18 significant digits make N, with 10^17 <= N < 10^18 < 2^63.
inline constexpr int significant_digits_taken = 18;

// What the value of a decimal number and its type-mark check depend on, as both readers give
// it: the sign, the significant digits read, E, and whether the integer reading applies.
struct DecimalNumber {
    bool negative = false;
    // The first significant digits, up to significant_digits_taken of them, as an integer: 0
    // when there is no significant digit, and otherwise of min(significant_digits, 18) digits,
    // its first digit not 0.
    std::uint64_t taken_digits = 0;
    // The count of all the significant digits; those after the 18th are dropped, not rounded.
    int significant_digits = 0;
    // E = X + B − Z − 18, formed exactly (|X| <= 32767 and B, Z <= 255), not yet clamped.
    int scale_exponent = 0;
    // The number has a digit and is integral as written (no point, no exponent letter), so
    // that its integer reading, the whole digit string with the sign, decides whether it is a
    // long integer.
    bool integer_reading_applies = false;
};

// E = X + B − Z − 18: the value is 0.d1 d2 ... d18 × 10^(X + B − Z), as the point sits B − Z
// digits after the first significant digit and the exponent moves it X further.
constexpr int scale_exponent_of(int exponent_value, int digits_before_point,
                                int leading_zeros) noexcept {
    return exponent_value + digits_before_point - leading_zeros - significant_digits_taken;
}

// `magnitude` (not negative) with the number's sign: a negative number whose magnitude is 0
// gives −0.
inline double with_sign(double magnitude, bool negative) noexcept {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                                 (std::uint64_t{negative} << 63));
}

// How many of the first 18 significant digits were read: all of them, or all there are.
inline int taken_count(const DecimalNumber& number) noexcept {
    return std::min(number.significant_digits, significant_digits_taken);
}

}  // namespace talvor::numtext
