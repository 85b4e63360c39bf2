// Decimal digits written from an integer, two at a time from a table (internal to the number
// library; format_decimal.cpp alone includes it, for its general rule and for its fast path).
//
// In an unnamed namespace and not declared inline, as when they were in format_decimal.cpp:
// the compilers then weigh inlining them as they did (declared inline, GCC builds them into
// every caller, and format_decimal takes more instructions). write_sixteen_digits is marked
// [[maybe_unused]] for the one place that does not use it, the check that the header compiles
// alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace talvor::numtext {

// Definitions in an unnamed namespace in a header, on purpose (see the top of the file): one
// translation unit includes it, and the compilers weigh its functions as local ones.
// NOLINTBEGIN(cert-dcl59-cpp, misc-definitions-in-headers)
namespace {

// n: a decimal text shows at most 16 significant digits, the digits of write_sixteen_digits.
constexpr int max_significant_digits = 16;

// The characters "00" to "99".
constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// `value` below 100 as two digits.
void write_two_digits(std::uint32_t value, char* out) noexcept {
    // value < 100: the index, 199 at most, is exact in 32 bits. Widening value first instead
    // changes the code that GCC makes of format_decimal.
    // NOLINTNEXTLINE(bugprone-implicit-widening-of-multiplication-result)
    out[0] = digit_pairs[2 * value];
    out[1] = digit_pairs[2 * value + 1];
}

// `value` below 10^8 as eight digits, zeros in front when it has fewer.
void write_eight_digits(std::uint32_t value, char* out) noexcept {
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value % 10000;
    write_two_digits(high / 100, out);
    write_two_digits(high % 100, out + 2);
    write_two_digits(low / 100, out + 4);
    write_two_digits(low % 100, out + 6);
}

// `value` below 10^16 as sixteen digits, zeros in front when it has fewer.
[[maybe_unused]] void write_sixteen_digits(std::uint64_t value, char* out) noexcept {
    write_eight_digits(static_cast<std::uint32_t>(value / 100'000'000), out);
    write_eight_digits(static_cast<std::uint32_t>(value % 100'000'000), out + 8);
}

}  // namespace
// NOLINTEND(cert-dcl59-cpp, misc-definitions-in-headers)

}  // namespace talvor::numtext
