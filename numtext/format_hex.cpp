#include <bit>
#include <cstdint>
#include <string>

#include <talvor/numtext.hpp>

namespace talvor::numtext {

std::size_t format_hex(std::int32_t value, char* buffer) noexcept {
    // All 32 bits as an unsigned number: a negative Long reads as its two's complement, so every
    // negative value has eight digits and none gets a shorter 16-bit form.
    const auto bits = static_cast<std::uint32_t>(value);
    // One digit per started group of four bits, and one digit ("0") for zero.
    const auto count = static_cast<std::size_t>((std::bit_width(bits | 1u) + 3) / 4);
    std::uint32_t rest = bits;
    for (std::size_t position = count; position > 0; --position) {
        buffer[position - 1] = "0123456789ABCDEF"[rest % 16];
        rest /= 16;
    }
    return count;
}

std::string format_hex(std::int32_t value) {
    char buffer[format_hex_max];
    return std::string(buffer, format_hex(value, buffer));
}

}  // namespace talvor::numtext
