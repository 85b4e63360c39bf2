// Shared helpers of the number library's tests: case counts, random operands and the x87 bridge.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include <talvor/numtext.hpp>
#include "numtext/extended.hpp"

namespace numtext_test {

// Randomized checks run `normal` cases by default and `long_run` with TALVOR_LONG_RUN=1. With
// TALVOR_CASE_STRIDE=n (n from 2 to 100) a default run takes the first nth of them: the
// cross builds under an emulator run the same checks on fewer cases, within the CI's time.
inline std::size_t case_count(std::size_t normal, std::size_t long_run) {
    const char* setting = std::getenv("TALVOR_LONG_RUN");
    if (setting != nullptr && std::string_view(setting) == "1") {
        return long_run;
    }
    const char* stride_setting = std::getenv("TALVOR_CASE_STRIDE");
    const long stride = stride_setting != nullptr ? std::strtol(stride_setting, nullptr, 10) : 1;
    if (stride < 2 || stride > 100) {
        return normal;
    }
    const auto n = static_cast<std::size_t>(stride);
    return (normal + n - 1) / n;
}

// A double in a failure message: all 17 digits and its hexadecimal form, so that two rows of a
// table that differ in the last bit never read alike.
inline std::string shown_double(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%a)", value, value);
    return text;
}

// Every randomized test starts from this seed, so that a failure can be run again.
inline constexpr std::uint64_t fixed_seed = 0x7A1F0C0DE5EED001u;

// A significand with bit 63 set: uniformly random bits, or runs of ones and zeros of random
// lengths, where carries and ties in rounding are most likely to go wrong.
inline std::uint64_t random_significand(std::mt19937_64& random) {
    std::uint64_t bits = 0;
    if (random() % 2 == 0) {
        bits = random();
    } else {
        int position = 64;
        bool ones = random() % 2 == 0;
        while (position > 0) {
            const int run = 1 + static_cast<int>(random() % 24);
            for (int i = 0; i < run && position > 0; ++i) {
                --position;
                bits |= (ones ? std::uint64_t{1} : 0) << position;
            }
            ones = !ones;
        }
    }
    return bits | (std::uint64_t{1} << 63);
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define TALVOR_TEST_HAS_X87 1

// long double here is the x87 double-extended format: 8 bytes of significand, then the sign
// bit and the 15-bit exponent biased by 16383.
inline constexpr int x87_exponent_bias = 16383;

// Precondition: x is zero or its exponent lies in −16382 .. 16383.
inline long double to_long_double(talvor::numtext::Extended x) {
    unsigned char bytes[sizeof(long double)] = {};
    const std::uint64_t significand = x.significand();
    const auto top = static_cast<std::uint16_t>(
        (x.negative() ? 0x8000 : 0) | (x.is_zero() ? 0 : x.exponent() + x87_exponent_bias));
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &top, 2);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Precondition: value is zero or normal.
inline talvor::numtext::Extended from_long_double(long double value) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof value);
    std::uint64_t significand;
    std::uint16_t top;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&top, bytes + 8, 2);
    return talvor::numtext::Extended::from_parts((top & 0x8000) != 0,
                                                 (top & 0x7FFF) - x87_exponent_bias, significand);
}

// Sets the x87 precision control to 64-bit significands and the rounding to nearest for its
// lifetime (the default of x86-64 systems, but not of every 32-bit one).
class X87FullPrecision {
  public:
    X87FullPrecision() {
        __asm__ volatile("fnstcw %0" : "=m"(saved_));
        const auto full = static_cast<std::uint16_t>((saved_ & ~0x0C00) | 0x0300);
        __asm__ volatile("fldcw %0" : : "m"(full));
    }
    ~X87FullPrecision() { __asm__ volatile("fldcw %0" : : "m"(saved_)); }
    X87FullPrecision(const X87FullPrecision&) = delete;
    X87FullPrecision& operator=(const X87FullPrecision&) = delete;

  private:
    std::uint16_t saved_ = 0;
};

#define TALVOR_REQUIRE_X87()
#else
#define TALVOR_TEST_HAS_X87 0
#define TALVOR_REQUIRE_X87() \
    GTEST_SKIP() << "needs the x87 double-extended long double of x86 as a reference"
#endif

}  // namespace numtext_test
