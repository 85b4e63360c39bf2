// The powers of ten that fit in 64 bits, 10^0 to 10^19, exact, and the digit count of a 64-bit
// integer found with them: the parser forms its digit values with them, and the parser and the
// formatter count digits with them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace talvor::numtext {

inline constexpr std::array<std::uint64_t, 20> powers_of_ten = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// The number of decimal digits of `value` (0 for 0).
//
// With b the bit length of value, value lies in [2^(b − 1), 2^b), whose digit counts are d or
// d + 1 with d = ⌊b × log10 2⌋; comparing value with 10^d decides. b × 1233 / 4096 gives that
// d: 1233 / 4096 falls short of log10 2 by less than 4.7 × 10^−6, so b × 1233 / 4096 falls
// short of b × log10 2 by less than 3 × 10^−4 for b <= 64, while no b × log10 2 with
// 1 <= b <= 64 lies closer than 0.0102 above an integer (the closest is b = 10). With b <= 64,
// d <= 19: powers_of_ten holds 10^d.
inline int decimal_digit_count(std::uint64_t value) noexcept {
    // std::bit_width gives the argument's type here (libstdc++ 12), so the count is made an int
    // once, and widened to a std::size_t to index the table.
    const int d = static_cast<int>((std::bit_width(value) * 1233) >> 12);
    return d + static_cast<int>(value >= powers_of_ten[static_cast<std::size_t>(d)]);
}

}  // namespace talvor::numtext
