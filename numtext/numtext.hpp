// Numeric text: reading numbers from text and writing numbers as text, with the exact rules
// that the converter's result lines depend on.
//
// Every function here is a pure function of its arguments: none keeps state, prints, or reads
// anything, so they are safe to call from several threads at once. The only failures are
// run-time errors (runtime::RunError, see runtime/error.hpp): error 6 "Overflow" and error 13
// "Type mismatch". They reach a caller outside a program run as that exception, with nothing
// else happening.
//
// The decimal arithmetic runs on the software Extended type below, never on the compiler's
// floating point, so every result is the same on every compiler and architecture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "numtext/wide_multiply.hpp"
#include "runtime/error.hpp"

namespace numtext {

// A binary floating-point value with a 64-bit significand (explicit leading bit): the x87
// double-extended format at full precision, without infinities or NaNs. Its value is
// significand × 2^(exponent − 63), negated when negative() is set; zero has significand 0.
// Every operation rounds to nearest, ties to even, to 64 significand bits.
class Extended {
  public:
    // +0.
    constexpr Extended() = default;

    // Precondition: significand is 0 (a zero of the given sign) or has bit 63 set.
    static constexpr Extended from_parts(bool negative, int exponent,
                                         std::uint64_t significand) noexcept {
        Extended x;
        x.negative_ = negative;
        x.exponent_ = significand == 0 ? 0 : exponent;
        x.significand_ = significand;
        return x;
    }

    // Exact: every 64-bit integer fits in 64 significand bits.
    static Extended from_integer(std::int64_t value) noexcept;

    // Exact. Precondition: value is finite.
    static Extended from_double(double value) noexcept;

    constexpr bool negative() const noexcept { return negative_; }
    constexpr int exponent() const noexcept { return exponent_; }
    constexpr std::uint64_t significand() const noexcept { return significand_; }
    constexpr bool is_zero() const noexcept { return significand_ == 0; }

    // Rounds to binary64, nearest with ties to even, with gradual underflow. A magnitude at or
    // above 2^1024 − 2^970 gives an infinity (the parser raises Overflow before that).
    double to_double() const noexcept;

    // Product rounded to nearest, ties to even, to 64 significand bits. Precondition: the
    // exact product's exponent stays within the int range (no operation here comes near it).
    // Defined here, inline: the number rules spend most of their time in it.
    friend Extended operator*(Extended a, Extended b) noexcept {
        const bool negative = a.negative_ != b.negative_;
        if (a.is_zero() || b.is_zero()) {
            return from_parts(negative, 0, 0);
        }
        // Both significands lie in [2^63, 2^64), so the product lies in [2^126, 2^128): it has
        // 127 or 128 bits. With s = 1 when it has 127, product << s has its leading bit at 127,
        // and a × b = (product << s) × 2^((ea + eb + 1 − s) − 127). The shift is done without a
        // branch, whose direction would depend on the data.
        const WideProduct product = multiply_wide(a.significand_, b.significand_);
        const auto s = static_cast<unsigned>(1 - (product.high >> 63));
        const std::uint64_t high = (product.high << s) | ((product.low >> 63) & s);
        const std::uint64_t low = product.low << s;
        const int exponent = a.exponent_ + b.exponent_ + 1 - static_cast<int>(s);
        return round_to_extended(negative, exponent, high, low);
    }

    friend constexpr bool operator==(Extended a, Extended b) noexcept = default;

  private:
    // The one rounding path of Extended arithmetic: high:low holds the exact magnitude
    // (high:low) × 2^(exponent − 127) with bit 127 set; the result keeps the upper 64 bits,
    // rounded to nearest with ties to even on the lower 64.
    static constexpr Extended round_to_extended(bool negative, int exponent, std::uint64_t high,
                                                std::uint64_t low) noexcept {
        constexpr std::uint64_t half = std::uint64_t{1} << 63;
        // Written with & and | rather than && and ||, so that it compiles to no branch.
        const auto round_up =
            static_cast<std::uint64_t>((low > half) | ((low == half) & ((high & 1) != 0)));
        std::uint64_t significand = high + round_up;
        // Only an all-ones significand carries out; the rounded value is then 2^64 units.
        if (significand == 0) {
            significand = half;
            ++exponent;
        }
        return from_parts(negative, exponent, significand);
    }

    bool negative_ = false;
    int exponent_ = 0;
    std::uint64_t significand_ = 0;
};

// Orders |a| against |b|: negative, zero or positive. A zero has exponent 0 and every other
// value a leading significand bit, so the order is that of (non-zero, exponent, significand).
inline int compare_magnitude(Extended a, Extended b) noexcept {
    if (a.is_zero() || b.is_zero()) {
        return (a.is_zero() ? 0 : 1) - (b.is_zero() ? 0 : 1);
    }
    if (a.exponent() != b.exponent()) {
        return a.exponent() < b.exponent() ? -1 : 1;
    }
    if (a.significand() != b.significand()) {
        return a.significand() < b.significand() ? -1 : 1;
    }
    return 0;
}

// x × 10^k through the stored power tables, one rounded multiplication per non-zero octal digit
// of |k|. Precondition: −383 <= k <= 383.
Extended scale_pow10(Extended x, int k) noexcept;

// The value of the number at the start of `text` (decimal, "&H" hexadecimal or "&O" / "&"
// octal, with an optional type mark). A text without a number reads as 0. Raises error 6 for a
// decimal value beyond the range of a double, error 13 for a "%" or "&" mark that the number
// does not satisfy. A base form whose magnitude needs more than 32 bits ends right after the
// digit that carries it past them; it is no long integer, and reads as the exact magnitude of
// the digits read, negated after "-" ("&H123456789" reads as 4886718345).
double parse_number(std::string_view text);

// Longest text of format_decimal: sign, 16 digits, point, "D", exponent sign, three digits.
inline constexpr std::size_t format_decimal_max = 23;

// Writes the decimal text of `value` (a blank or "-" in front, then the digits) to `buffer`,
// which must hold format_decimal_max bytes, and returns its length. Non-finite values give
// " INF", "-INF" or " NAN"; the program never formats one.
std::size_t format_decimal(double value, char* buffer) noexcept;
std::string format_decimal(double value);

// Longest text of format_hex: eight digits.
inline constexpr std::size_t format_hex_max = 8;

// Writes the upper-case hexadecimal digits of all 32 bits of `value`, without leading zeros,
// to `buffer` (format_hex_max bytes) and returns their count, 1 to 8.
std::size_t format_hex(std::int32_t value, char* buffer) noexcept;
std::string format_hex(std::int32_t value);

// `value` rounded to the nearest integer, ties to even. Raises error 6 for a NaN, an infinity,
// or a rounded value outside −2147483648 to 2147483647.
std::int32_t round_to_long(double value);

// The relation of two doubles as numbers (+0 equals −0).
struct DoubleComparison {
    bool equal;
    bool less;
};
DoubleComparison compare_double(double a, double b) noexcept;

// Whether all 32 bits of a and b are the same.
bool compare_long(std::int32_t a, std::int32_t b) noexcept;

}  // namespace numtext

#include "numtext/extended_inline.hpp"
