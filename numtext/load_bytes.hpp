// Characters of a text loaded as one word, the first character in the lowest byte whatever the
// byte order of the machine (internal to the number library; the parser and the formatter
// examine digits a word at a time through it).
//
// Each load is a memcpy of the bytes into a word, which the compilers make one load; on a
// big-endian machine the word is then byte-reversed with shifts and masks, a pattern the
// compilers can make one byte-reversing instruction. The shifts that take the word apart after
// it therefore mean the same on every machine.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace talvor::numtext {

// Four characters at `p`.
inline std::uint32_t load_four(const char* p) noexcept {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    if constexpr (std::endian::native == std::endian::big) {
        word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF'0000u) | (word << 24);
    }
    return word;
}

// Eight characters at `p`.
inline std::uint64_t load_eight(const char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i) {
            swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFF);
        }
        word = swapped;
    }
    return word;
}

// `count` characters (1 to 8) at `p` as one word, and 0 bytes above them. Only those
// characters are read: eight at once, or two overlapping groups of four, or three single bytes
// (some of them the same one), so that a short text costs no loop.
inline std::uint64_t load_characters(const char* p, std::size_t count) noexcept {
    if (count >= 8) {
        return load_eight(p);
    }
    if (count >= 4) {
        return load_four(p) | (std::uint64_t{load_four(p + count - 4)} << (8 * (count - 4)));
    }
    const auto byte = [p](std::size_t i) {
        return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    };
    return byte(0) | byte(count / 2) | byte(count - 1);
}

}  // namespace talvor::numtext
