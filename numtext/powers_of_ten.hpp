// The powers of ten that fit in 64 bits, 10^0 to 10^19, exact: the parser forms its digit values
// with them and the formatter counts digits with them.
#pragma once

#include <array>
#include <cstdint>

namespace numtext {

inline constexpr std::array<std::uint64_t, 20> powers_of_ten = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

}  // namespace numtext
