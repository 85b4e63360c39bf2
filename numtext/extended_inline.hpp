// The conversions of Extended, inline (part of numtext.hpp, included at its end): the number
// rules call them once or twice per number, and a call would cost more than some of them.
#pragma once

#include <bit>
#include <cstdint>

#include "numtext/binary64.hpp"

namespace numtext {

namespace extended_detail {

inline constexpr std::uint64_t leading_bit = std::uint64_t{1} << 63;

// A normal Extended significand has 64 bits and a double keeps 53 of them: 11 are dropped.
inline constexpr int dropped_bits_normal = 64 - (binary64::fraction_bits + 1);

// `significand` shifted right by `shift` (1 to 64 bits), rounded to nearest with ties to even.
inline std::uint64_t shift_right_rounded(std::uint64_t significand, int shift) noexcept {
    const std::uint64_t kept = shift == 64 ? 0 : significand >> shift;
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const std::uint64_t rest = shift == 64 ? significand : significand & ((half << 1) - 1);
    // Written with & and | rather than && and ||, so that it compiles to no branch.
    return kept + static_cast<std::uint64_t>((rest > half) | ((rest == half) & ((kept & 1) != 0)));
}

}  // namespace extended_detail

inline Extended Extended::from_integer(std::int64_t value) noexcept {
    if (value == 0) {
        return Extended{};
    }
    const bool negative = value < 0;
    // The magnitude in unsigned arithmetic, so that the most negative value has one too.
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
        const std::uint64_t rounded = extended_detail::shift_right_rounded(
            significand_, extended_detail::dropped_bits_normal);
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
    return std::bit_cast<double>(sign | extended_detail::shift_right_rounded(significand_, shift));
}

}  // namespace numtext
