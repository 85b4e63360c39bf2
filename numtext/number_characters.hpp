// The characters of a number as the parser examines them: upper-cased one at a time, or eight
// digits at a time in one word (internal to the number library; the general decimal reader
// and its fast paths share them).
#pragma once

#include <bit>
#include <cstdint>

namespace talvor::numtext {

// The letters a to z as A to Z; every other character as it is.
constexpr char upper_case(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool is_decimal_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// Eight digits at a time: a word of eight characters (load_characters of load_bytes.hpp: the
// first one in the lowest byte) is examined and converted with whole-word arithmetic, so that a
// run of digits costs one step per eight digits and its end costs no branch per character.

// The byte b in each of the eight bytes of a word.
constexpr std::uint64_t every_byte(std::uint8_t b) noexcept {
    return 0x0101'0101'0101'0101u * b;
}

// How many of the word's characters, from the first, are digits: 0 to 8.
//
// For a byte b, b + 0x46 reaches 0x80 exactly when b > '9', and b − 0x30 has bit 7 set (it
// wraps) when b < '0' and also when b >= 0xB0; between them every non-digit byte gets bit 7 and
// no digit does. A carry or a borrow crosses into the next byte only out of a non-digit byte,
// so every byte before the first non-digit, and the first non-digit itself, is judged right;
// what comes after it does not matter.
inline int digit_run_length(std::uint64_t word) noexcept {
    const std::uint64_t non_digit =
        ((word + every_byte(0x46)) | (word - every_byte(0x30))) & every_byte(0x80);
    // countr_zero gives 64 for a word without a non-digit: eight digits.
    return std::countr_zero(non_digit) / 8;
}

// How many of the word's characters, from the first, are "0": 0 to 8.
inline int zero_run_length(std::uint64_t word) noexcept {
    const std::uint64_t difference = word ^ every_byte('0');
    return std::countr_zero(difference) / 8;
}

// The value of eight digit characters, the first the most significant.
//
// With the digits d0 ... d7 in bytes 0 to 7: w × 10 + (w >> 8) puts 10 × d(2i) + d(2i + 1) in
// byte 2i (each below 100, so nothing spills), and the two products gather the four two-digit
// values with their weights 10^6, 10^4, 10^2 and 1 in the upper 32 bits: the value is below
// 10^8 < 2^32, and the lower 32 bits of the sums never carry into the upper ones.
inline std::uint32_t eight_digit_value(std::uint64_t word) noexcept {
    word -= every_byte('0');
    word = word * 10 + (word >> 8);
    constexpr std::uint64_t pairs = 0x0000'00FF'0000'00FFu;
    constexpr std::uint64_t weights_0_4 = 100 + (std::uint64_t{1'000'000} << 32);
    constexpr std::uint64_t weights_2_6 = 1 + (std::uint64_t{10'000} << 32);
    return static_cast<std::uint32_t>(
        (((word & pairs) * weights_0_4) + (((word >> 16) & pairs) * weights_2_6)) >> 32);
}

// The value of the first `count` characters of the word, all digits (0 <= count <= 8; 0 digits
// have the value 0): they are moved to the end of a word of eight whose first characters are
// "0". Each shift is done in two halves, so that none reaches 64 bits when count is 0 or 8.
inline std::uint32_t first_digits_value(std::uint64_t word, int count) noexcept {
    const auto kept = static_cast<unsigned>(4 * (8 - count));
    const auto zeros = static_cast<unsigned>(4 * count);
    word = ((word << kept) << kept) | ((every_byte('0') >> zeros) >> zeros);
    return eight_digit_value(word);
}

}  // namespace talvor::numtext
