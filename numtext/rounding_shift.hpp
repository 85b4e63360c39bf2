// The one rounding shift of the number library: a binary significand shifted right, rounded to
// nearest with ties to even (internal to the library; Extended rounds to a double with it, and
// round_to_long rounds a double to an integer with it).
#pragma once

#include <cstdint>

namespace talvor::numtext {

// `significand` shifted right by `shift` (1 to 64 bits), rounded to nearest with ties to even:
// the integer nearest to significand × 2^−shift, the even one of two equally near.
inline std::uint64_t shift_right_round_to_even(std::uint64_t significand, int shift) noexcept {
    const std::uint64_t kept = shift == 64 ? 0 : significand >> shift;
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const std::uint64_t rest = shift == 64 ? significand : significand & ((half << 1) - 1);
    // Written with & and | rather than && and ||, so that it compiles to no branch.
    return kept + static_cast<std::uint64_t>((rest > half) | ((rest == half) & ((kept & 1) != 0)));
}

}  // namespace talvor::numtext
