// Test-only exact reference for format_decimal: the same bias and truncation applied to the
// exact rational value of |x|, with big integers, so that no rounded product enters.
//
// For a finite non-zero double x it finds D with 10^(D − 1) <= |x| < 10^D by exact comparison,
// forms V = (|x| / 10^D + 922 × 2^−64) × 10^16 exactly, and takes floor(V) as the sixteen
// digits; when V >= 10^16 (the exact scaled value is at or above T = 1 − 922 × 2^−64) it does
// the same with D + 1. It also tells how far V lies from the nearest integer, the dividing line
// between two results of the digit truncation, relative to V and in units of 2^−64: where the
// library and the reference differ, the rounding errors of the library's Extended products
// (a few units of 2^−64, relative) must have carried the value across such a line.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <talvor/numtext.hpp>
#include "numtext/extended.hpp"
#include "tests/numtext/big_integer.hpp"

namespace talvor::numtext::testing {

using numtext_test::BigInteger;

// a / b as a double. Precondition: b is not zero.
inline double approximate_ratio(const BigInteger& a, const BigInteger& b) {
    return std::ldexp(a.approximate_mantissa() / b.approximate_mantissa(),
                      a.approximate_exponent() - b.approximate_exponent());
}

// floor(a / b) and the remainder. Precondition: the quotient is below 2^62.
struct Division {
    std::uint64_t quotient;
    BigInteger remainder;
};

inline Division divide(const BigInteger& a, const BigInteger& b) {
    // The double estimate is within a few units of the quotient; starting a little below it,
    // subtraction settles the rest exactly.
    const double estimate = std::floor(approximate_ratio(a, b));
    std::uint64_t quotient = estimate > 64 ? static_cast<std::uint64_t>(estimate) - 64 : 0;
    BigInteger remainder = a - b * BigInteger(quotient);
    while (compare(remainder, b) >= 0) {
        remainder = remainder - b;
        ++quotient;
    }
    return Division{quotient, remainder};
}

// A finite non-zero double's magnitude as significand × 2^exponent.
struct ExactBinary {
    std::uint64_t significand;
    int exponent;
};

inline ExactBinary exact_binary(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (field == 0) {
        return ExactBinary{fraction, -1074};
    }
    return ExactBinary{fraction | (std::uint64_t{1} << 52), field - 1075};
}

// The ratio |x| × 10^shift as numerator / denominator, both integers.
struct ExactRatio {
    BigInteger numerator;
    BigInteger denominator;
};

inline ExactRatio scaled_magnitude(ExactBinary x, int shift) {
    ExactRatio ratio{BigInteger(x.significand), BigInteger(1)};
    if (x.exponent >= 0) {
        ratio.numerator = ratio.numerator.shifted_left(x.exponent);
    } else {
        ratio.denominator = ratio.denominator.shifted_left(-x.exponent);
    }
    if (shift >= 0) {
        ratio.numerator = ratio.numerator * BigInteger::power_of_ten(shift);
    } else {
        ratio.denominator = ratio.denominator * BigInteger::power_of_ten(-shift);
    }
    return ratio;
}

// Whether |x| >= 10^n.
inline bool at_least_power_of_ten(ExactBinary x, int n) {
    const ExactRatio ratio = scaled_magnitude(x, -n);
    return compare(ratio.numerator, ratio.denominator) >= 0;
}

// D with 10^(D − 1) <= |x| < 10^D.
inline int exact_decimal_exponent(double x) {
    const ExactBinary binary = exact_binary(x);
    int d = static_cast<int>(std::floor(std::log10(std::fabs(x)))) + 1;
    while (at_least_power_of_ten(binary, d)) {
        ++d;
    }
    while (!at_least_power_of_ten(binary, d - 1)) {
        --d;
    }
    return d;
}

struct ExactDecimal {
    std::uint64_t digits;  // the sixteen digits, the first not zero
    int exponent;          // p: |x| is about 0.d1 ... d16 × 10^p
    double line_distance;  // see the top of this file
};

// V = (|x| / 10^d + 922 × 2^−64) × 10^16, floored, and the relative distance to the nearest
// integer.
struct TruncatedValue {
    std::uint64_t floor;
    double line_distance;
};

inline TruncatedValue truncate_scaled(ExactBinary x, int d) {
    // |x| × 10^(16 − d) = P / Q, and V = (P × 2^64 + 922 × 10^16 × Q) / (Q × 2^64).
    const ExactRatio ratio = scaled_magnitude(x, 16 - d);
    const BigInteger numerator = ratio.numerator.shifted_left(64) +
                                 ratio.denominator * BigInteger(9'220'000'000'000'000'000u);
    const BigInteger denominator = ratio.denominator.shifted_left(64);
    const Division division = divide(numerator, denominator);
    const BigInteger& below = division.remainder;
    const BigInteger above = denominator - division.remainder;
    const BigInteger& nearest = compare(below, above) <= 0 ? below : above;
    return TruncatedValue{division.quotient, std::ldexp(approximate_ratio(nearest, numerator), 64)};
}

// Precondition: x is finite and not zero.
inline ExactDecimal exact_decimal(double x) {
    const ExactBinary binary = exact_binary(x);
    const int d = exact_decimal_exponent(x);
    const TruncatedValue first = truncate_scaled(binary, d);
    constexpr std::uint64_t ten_to_the_16 = 10'000'000'000'000'000;
    if (first.floor < ten_to_the_16) {
        return ExactDecimal{first.floor, d, first.line_distance};
    }
    // At or above T: one decimal place further. V >= 10^16 lies within 0.5 of the line at
    // 10^16, which counts as well.
    const TruncatedValue second = truncate_scaled(binary, d + 1);
    return ExactDecimal{second.floor, d + 1, std::min(first.line_distance, second.line_distance)};
}

// floor((y + 922 × 2^−64) × 10^16) for an Extended y with 2^−4 <= y < 1, exactly: the digits
// that the truncation of format_decimal must give for the scaled value y.
inline std::uint64_t exact_sixteen_digits(talvor::numtext::Extended y) {
    // y = s × 2^(e − 63) with e from −4 to −1, so with t = −1 − e (0 to 3)
    // V = (s + 922 × 2^t) × 10^16 / 2^(64 + t).
    const int t = -1 - y.exponent();
    const BigInteger numerator =
        (BigInteger(y.significand()) + BigInteger(922u << t)) * BigInteger::power_of_ten(16);
    return divide(numerator, BigInteger(1).shifted_left(64 + t)).quotient;
}

// The text of a digit record in the layout of format_decimal: sixteen digits with the trailing
// zeros dropped, exponent form when the last digit's exponent q is beyond ±16 or p > 16.
inline std::string layout_text(bool negative, std::uint64_t sixteen_digits, int p) {
    std::string digits = std::to_string(sixteen_digits);
    digits.erase(digits.find_last_not_of('0') + 1);
    const int k = static_cast<int>(digits.size());
    const int q = p - k;
    std::string text(1, negative ? '-' : ' ');
    if (std::abs(q) > 16 || p > 16) {
        text += digits.substr(0, 1);
        if (k > 1) {
            text += "." + digits.substr(1);
        }
        const int e = p - 1;
        std::string exponent_digits = std::to_string(std::abs(e));
        if (exponent_digits.size() < 2) {
            exponent_digits.insert(0, "0");
        }
        text += std::string("D") + (e >= 0 ? "+" : "-") + exponent_digits;
    } else if (p <= 0) {
        text += "." + std::string(static_cast<std::size_t>(-p), '0') + digits;
    } else if (k <= p) {
        text += digits + std::string(static_cast<std::size_t>(p - k), '0');
    } else {
        text += digits.substr(0, static_cast<std::size_t>(p)) + "." +
                digits.substr(static_cast<std::size_t>(p));
    }
    return text;
}

// The reference text of a finite double.
inline std::string exact_format_decimal(double x) {
    if (x == 0) {
        return " 0";
    }
    const ExactDecimal exact = exact_decimal(x);
    return layout_text(std::signbit(x), exact.digits, exact.exponent);
}

}  // namespace talvor::numtext::testing
