#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>

#include <talvor/numtext.hpp>
#include "test_support.hpp"

namespace {

using talvor::numtext::format_hex;

// The buffer form, checked to stay within its length.
std::string format_through_buffer(std::int32_t value) {
    char buffer[talvor::numtext::format_hex_max + 4];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    const std::size_t length = format_hex(value, buffer);
    EXPECT_GE(length, 1u);
    EXPECT_LE(length, talvor::numtext::format_hex_max);
    EXPECT_EQ(buffer[length], '#') << "wrote past its length for " << value;
    return std::string(buffer, length);
}

// An independent rendering of all 32 bits: upper case, no leading zeros.
std::string printf_hex(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X",
                  static_cast<unsigned>(static_cast<std::uint32_t>(value)));
    return text;
}

TEST(FormatHex, TableOfValues) {
    const struct {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {9, "9"},
        {10, "A"},
        {255, "FF"},
        {4096, "1000"},
        {2147483647, "7FFFFFFF"},
        {-1, "FFFFFFFF"},
        {-2, "FFFFFFFE"},
        {-2147483647 - 1, "80000000"},
        // A negative value that would fit in 16 bits gets no shorter form.
        {-32768, "FFFF8000"},
        {65535, "FFFF"},
        {0x0ABCDEF0, "ABCDEF0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_hex(c.value), c.text) << c.value;
        EXPECT_EQ(format_through_buffer(c.value), c.text) << c.value;
    }
}

// Where the digit count changes: 2^(4n) − 1 and 2^(4n), and every single bit set, positive or
// negative.
TEST(FormatHex, EveryBitPositionAndDigitCount) {
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint32_t power = std::uint32_t{1} << bit;
        for (const std::uint32_t bits : {power, power - 1, 0 - power}) {
            const auto value = static_cast<std::int32_t>(bits);
            EXPECT_EQ(format_through_buffer(value), printf_hex(value)) << value;
        }
    }
}

TEST(FormatHex, RandomLongsMatchAnIndependentRendering) {
    std::mt19937_64 random(numtext_test::fixed_seed);
    const std::size_t count = numtext_test::case_count(100'000, 10'000'000);
    for (std::size_t i = 0; i < count; ++i) {
        // A random length of significant bits, so that short values are as common as long ones.
        const int bits = static_cast<int>(random() % 33);
        const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
        const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(random() & mask));
        ASSERT_EQ(format_hex(value), printf_hex(value)) << value;
    }
}

}  // namespace
