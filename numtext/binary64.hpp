// The fields of a binary64 value (a double), for the rules that take doubles apart and put them
// together from their bits, so that no floating-point operation and no rounding mode plays a
// part.
#pragma once

#include <cstdint>

namespace talvor::numtext::binary64 {

inline constexpr int fraction_bits = 52;
inline constexpr int exponent_bias = 1023;
// The binary exponents of the normal values.
inline constexpr int min_exponent = -1022;
inline constexpr int max_exponent = 1023;
// The exponent field of the infinities and NaNs.
inline constexpr int exponent_field_max = 0x7FF;
// The smallest subnormal is 2^−1074: a value's lowest bit never lies below it.
inline constexpr int lowest_bit_exponent = min_exponent - fraction_bits;

inline constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_bits) - 1;
// The leading bit of a normal significand, which the encoding leaves out.
inline constexpr std::uint64_t implicit_bit = std::uint64_t{1} << fraction_bits;
inline constexpr std::uint64_t infinity_bits = std::uint64_t{exponent_field_max} << fraction_bits;

}  // namespace talvor::numtext::binary64
