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

#include "numtext/numtext.hpp"

namespace numtext::testing {

// A non-negative integer of any size, in 32-bit limbs, least significant first.
class BigInteger {
  public:
    BigInteger() = default;
    explicit BigInteger(std::uint64_t value) {
        while (value != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }

    static BigInteger power_of_ten(int n) {
        BigInteger value(1);
        for (; n >= 9; n -= 9) {
            value.multiply_small(1'000'000'000);
        }
        for (; n > 0; --n) {
            value.multiply_small(10);
        }
        return value;
    }

    void multiply_small(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        }
        trim();
    }

    BigInteger shifted_left(int bits) const {
        if (limbs_.empty()) {
            return *this;
        }
        BigInteger result;
        result.limbs_.assign(static_cast<std::size_t>(bits / 32), 0);
        const int shift = bits % 32;
        std::uint32_t carry = 0;
        for (const std::uint32_t limb : limbs_) {
            result.limbs_.push_back(shift == 0 ? limb : (limb << shift) | carry);
            carry = shift == 0 ? 0 : limb >> (32 - shift);
        }
        if (carry != 0) {
            result.limbs_.push_back(carry);
        }
        return result;
    }

    friend BigInteger operator*(const BigInteger& a, const BigInteger& b) {
        BigInteger result;
        result.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
        for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
                const std::uint64_t sum =
                    std::uint64_t{a.limbs_[i]} * b.limbs_[j] + result.limbs_[i + j] + carry;
                result.limbs_[i + j] = static_cast<std::uint32_t>(sum);
                carry = sum >> 32;
            }
            result.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
        }
        result.trim();
        return result;
    }

    friend BigInteger operator+(const BigInteger& a, const BigInteger& b) {
        BigInteger result;
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < std::max(a.limbs_.size(), b.limbs_.size()); ++i) {
            const std::uint64_t sum = std::uint64_t{a.limb(i)} + b.limb(i) + carry;
            result.limbs_.push_back(static_cast<std::uint32_t>(sum));
            carry = sum >> 32;
        }
        if (carry != 0) {
            result.limbs_.push_back(static_cast<std::uint32_t>(carry));
        }
        return result;
    }

    // Precondition: a >= b.
    friend BigInteger operator-(const BigInteger& a, const BigInteger& b) {
        BigInteger result;
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
            std::int64_t difference = std::int64_t{a.limb(i)} - b.limb(i) - borrow;
            borrow = difference < 0 ? 1 : 0;
            difference += borrow << 32;
            result.limbs_.push_back(static_cast<std::uint32_t>(difference));
        }
        result.trim();
        return result;
    }

    friend int compare(const BigInteger& a, const BigInteger& b) {
        if (a.limbs_.size() != b.limbs_.size()) {
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        }
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) {
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
            }
        }
        return 0;
    }

    int bit_length() const {
        return limbs_.empty()
                   ? 0
                   : 32 * static_cast<int>(limbs_.size() - 1) + std::bit_width(limbs_.back());
    }

    // The value as mantissa × 2^exponent, the mantissa its top 64 bits (for ratios only).
    double approximate_mantissa() const { return static_cast<double>(top_word()); }
    int approximate_exponent() const { return std::max(bit_length() - 64, 0); }

    // Precondition: the value fits in 64 bits.
    std::uint64_t to_uint64() const {
        return std::uint64_t{limb(0)} | (std::uint64_t{limb(1)} << 32);
    }

  private:
    std::uint32_t limb(std::size_t i) const { return i < limbs_.size() ? limbs_[i] : 0; }

    std::uint64_t top_word() const {
        const int length = bit_length();
        if (length <= 64) {
            return to_uint64();
        }
        std::uint64_t word = 0;
        for (int bit = length - 1; bit >= length - 64; --bit) {
            const auto index = static_cast<std::size_t>(bit / 32);
            word = (word << 1) | ((limbs_[index] >> (bit % 32)) & 1);
        }
        return word;
    }

    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) {
            limbs_.pop_back();
        }
    }

    std::vector<std::uint32_t> limbs_;
};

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
inline std::uint64_t exact_sixteen_digits(numtext::Extended y) {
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

}  // namespace numtext::testing
