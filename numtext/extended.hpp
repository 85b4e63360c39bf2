// Extended: the software binary floating-point type of the number rules, and scale_pow10.
//
// The decimal arithmetic of the parser and the formatter runs on this type, never on the
// compiler's floating point, so every result is the same on every compiler and architecture.
// An internal header of the library: no installed header includes it.
#pragma once

#include <bit>
#include <cstdint>

#include "numtext/binary64.hpp"
#include "numtext/rounding_shift.hpp"
#include "numtext/wide_multiply.hpp"

namespace talvor::numtext {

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

    // The one rounding path of Extended arithmetic: high:low holds the exact magnitude
    // (high:low) × 2^(exponent − 127) with bit 127 set; the result keeps the upper 64 bits,
    // rounded to nearest with ties to even on the lower 64. A value with more bits below those
    // 128 comes with them folded into the lowest bit of low (set when any of them is): they can
    // only turn an exact half into more than a half. The product below and the tables of stored
    // powers of ten, built at compile time, are rounded by it alike.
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

namespace extended_detail {

inline constexpr std::uint64_t leading_bit = std::uint64_t{1} << 63;

// A normal Extended significand has 64 bits and a double keeps 53 of them: 11 are dropped.
inline constexpr int dropped_bits_normal = 64 - (binary64::fraction_bits + 1);

}  // namespace extended_detail

inline Extended Extended::from_integer(std::int64_t value) noexcept {
    if (value == 0) {
        return Extended{};
    }
    const bool negative = value < 0;
    // The magnitude in unsigned arithmetic, so that the most negative value has one too.
    // cppcheck-suppress redundantAssignment ; cppcheck 2.10 reads `negative ? T{0} - m` as a store
    const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                             : static_cast<std::uint64_t>(value);
    const int shift = std::countl_zero(magnitude);
    return from_parts(negative, 63 - shift, magnitude << shift);
}

inline Extended Extended::from_double(double value) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits & binary64::sign_bit) != 0;
    const int biased_exponent =
        static_cast<int>((bits >> binary64::fraction_bits) & binary64::exponent_field_max);
    const std::uint64_t fraction = bits & binary64::fraction_mask;
    if (biased_exponent == 0) {
        if (fraction == 0) {
            return from_parts(negative, 0, 0);
        }
        // Subnormal: fraction × 2^−1074. Normalised, its leading bit moves to bit 63 and the
        // value is (fraction << shift) × 2^(−1074 − shift).
        const int shift = std::countl_zero(fraction);
        return from_parts(negative, binary64::lowest_bit_exponent - shift + 63, fraction << shift);
    }
    const std::uint64_t significand =
        (extended_detail::leading_bit | (fraction << extended_detail::dropped_bits_normal));
    return from_parts(negative, biased_exponent - binary64::exponent_bias, significand);
}

inline double Extended::to_double() const noexcept {
    const std::uint64_t sign = negative_ ? binary64::sign_bit : 0;
    if (significand_ == 0) {
        return std::bit_cast<double>(sign);
    }
    if (exponent_ > binary64::max_exponent) {
        return std::bit_cast<double>(sign | binary64::infinity_bits);
    }
    if (exponent_ >= binary64::min_exponent) {
        // The rounded significand still holds its leading bit (bit 52), which adds one to the
        // exponent field: the field is therefore written one lower. A carry out of rounding
        // (2^53) moves the value into the next binade, and out of the largest binade into the
        // infinity's bits, by the same addition.
        const std::uint64_t rounded =
            shift_right_round_to_even(significand_, extended_detail::dropped_bits_normal);
        const auto field = static_cast<std::uint64_t>(exponent_ + binary64::exponent_bias - 1);
        return std::bit_cast<double>(sign | ((field << binary64::fraction_bits) + rounded));
    }
    // Gradual underflow: the value in units of the smallest subnormal, 2^−1074, rounded. From
    // exponent −1076 down the value is below 2^(exponent + 1) <= 2^−1075, under half a unit, so
    // the result is zero. A carry out of the largest subnormal gives the smallest normal's bits.
    const int shift = extended_detail::dropped_bits_normal + (binary64::min_exponent - exponent_);
    if (shift > 64) {
        return std::bit_cast<double>(sign);
    }
    return std::bit_cast<double>(sign | shift_right_round_to_even(significand_, shift));
}

}  // namespace talvor::numtext
