// The power-of-ten tables behind scale_pow10 (internal to the number library; exposed
// here for scale_pow10, for its inline form that the parser uses, and for the test that checks
// every entry).
//
// The powers are stored in three groups: entry (g, d) stands for the power d × 8^g, with d = 1 to
// 7 in groups 0 and 1 (10^1 ... 10^7, 10^8 ... 10^56) and d = 1 to 5 in group 2 (10^64 ...
// 10^320). For each (g, d) one table holds 10^(d × 8^g) and the other 10^−(d × 8^g), each the
// Extended value nearest to the exact power, ties to even. They are computed at compile time
// with exact integer arithmetic (scale_pow10.cpp); no entry comes from floating point.
#pragma once

#include <array>
#include <cstddef>

#include <talvor/numtext.hpp>
#include "numtext/extended.hpp"

namespace talvor::numtext {

inline constexpr int pow10_group_count = 3;
// The digits d that each group holds: 1 to pow10_group_digits[g].
inline constexpr std::array<int, pow10_group_count> pow10_group_digits = {7, 7, 5};
// Each group has a place for every octal digit 0 to 7.
inline constexpr std::size_t pow10_digit_slots = 8;

// The power of ten (of 10 or of 1/10) that entry (g, d) stands for: d × 8^g.
constexpr int pow10_power(int group, int digit) noexcept {
    return digit << (3 * group);
}

// The tables by group and digit, for the multiplications of scale_pow10: steps[g][d] is entry
// (g, d), and 1 (exact: x × 1 = x) for the digit 0 and for the digits a group does not hold.
// So scale_pow10 multiplies once per group without asking whether the digit is 0, which costs
// less than a branch whose direction changes from one number to the next.
using Pow10Steps = std::array<std::array<Extended, pow10_digit_slots>, pow10_group_count>;

// pow10_steps[0] holds the powers 10^(d × 8^g), pow10_steps[1] the powers 10^−(d × 8^g).
extern const std::array<Pow10Steps, 2> pow10_steps;

// Entry (g, d) of the powers of ten, or of their reciprocals when `down`; 1 for the digit 0 and
// for the digits the group does not hold. Precondition: group < 3 and digit < 8.
inline const Extended& pow10_entry(bool down, int group, unsigned digit) noexcept {
    return pow10_steps[static_cast<std::size_t>(down)][static_cast<std::size_t>(group)][digit];
}

// scale_pow10 itself, inline, for the parser: there the compiler sees the call's surroundings,
// and a call would cost a good part of the two multiplications most numbers need.
inline Extended scale_pow10_inline(Extended x, int k) noexcept {
    // The table by index rather than by a branch, whose direction would depend on the data.
    const bool down = k < 0;
    const auto m = static_cast<unsigned>(k >= 0 ? k : -k);
    // The octal digits of m, least significant first; |k| <= 383 = octal 577 has three, and
    // the third is 0 for every |k| below 64, which is where most numbers lie.
    x = x * pow10_entry(down, 0, m % 8);
    x = x * pow10_entry(down, 1, (m / 8) % 8);
    if (m >= 64) {
        x = x * pow10_entry(down, 2, m / 64);
    }
    return x;
}

}  // namespace talvor::numtext
