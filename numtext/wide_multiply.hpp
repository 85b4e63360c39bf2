// The 64 × 64 → 128-bit unsigned product that Extended multiplication is built on.
//
// The portable form works on 32-bit halves and is the definition; a compiler's 128-bit integer
// type, where it has one, serves as a faster path that must give the same result (a test runs
// both on the same operands). 32-bit x86 has no such type, and g++ accepts it under -Wpedantic
// only when introduced with __extension__.
#pragma once

#include <cstdint>

namespace talvor::numtext {

struct WideProduct {
    std::uint64_t high;
    std::uint64_t low;

    friend constexpr bool operator==(WideProduct, WideProduct) noexcept = default;
};

constexpr WideProduct multiply_wide_portable(std::uint64_t a, std::uint64_t b) noexcept {
    constexpr std::uint64_t low_half = 0xFFFFFFFFu;
    const std::uint64_t a_low = a & low_half;
    const std::uint64_t a_high = a >> 32;
    const std::uint64_t b_low = b & low_half;
    const std::uint64_t b_high = b >> 32;

    // Each partial product of two 32-bit halves is at most (2^32 − 1)^2 = 2^64 − 2^33 + 1.
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t high_high = a_high * b_high;

    // The middle column: the upper half of low_low plus the lower halves of the two cross
    // products is at most 3 × (2^32 − 1) and cannot overflow 64 bits.
    const std::uint64_t middle = (low_low >> 32) + (low_high & low_half) + (high_low & low_half);

    WideProduct product;
    product.low = (middle << 32) | (low_low & low_half);
    // The full product is below 2^128, so the high word cannot overflow either.
    product.high = high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32);
    return product;
}

#if defined(__SIZEOF_INT128__)
#define NUMTEXT_HAS_NATIVE_WIDE_MULTIPLY 1

constexpr WideProduct multiply_wide_native(std::uint64_t a, std::uint64_t b) noexcept {
    __extension__ using Native = unsigned __int128;
    const Native product = static_cast<Native>(a) * b;
    return WideProduct{static_cast<std::uint64_t>(product >> 64),
                       static_cast<std::uint64_t>(product)};
}

constexpr WideProduct multiply_wide(std::uint64_t a, std::uint64_t b) noexcept {
    return multiply_wide_native(a, b);
}
#else
#define NUMTEXT_HAS_NATIVE_WIDE_MULTIPLY 0

constexpr WideProduct multiply_wide(std::uint64_t a, std::uint64_t b) noexcept {
    return multiply_wide_portable(a, b);
}
#endif

}  // namespace talvor::numtext
