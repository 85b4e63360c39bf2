// TALVOR's number library: reading numbers from text and writing numbers as text, with the
// exact rules that the converter's result lines depend on.
//
//   #include <talvor/numtext.hpp>
//   double v = talvor::numtext::parse_number("&HFF");       // 255
//   std::string d = talvor::numtext::format_decimal(v);     // " 255"
//   std::string h = talvor::numtext::format_hex(talvor::numtext::round_to_long(v));  // "FF"
//
// Every function here is a pure function of its arguments: none keeps state, prints, or reads
// anything, so they are safe to call from several threads at once. The only failures are
// run-time errors, thrown as talvor::RunError (<talvor/error.hpp>): error 6 "Overflow" and
// error 13 "Type mismatch", with nothing else happening.
//
// The decimal arithmetic runs on the library's own 64-bit-significand floating point, never on
// the compiler's, so every result is the same on every compiler and architecture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <talvor/error.hpp>
#include <talvor/export.hpp>

namespace talvor::numtext {

// The value of the number at the start of `text` (decimal, "&H" hexadecimal or "&O" / "&"
// octal, with an optional type mark). A text without a number reads as 0. Raises error 6 for a
// decimal value beyond the range of a double, error 13 for a "%" or "&" mark that the number
// does not satisfy. A base form whose magnitude needs more than 32 bits ends right after the
// digit that carries it past them; it is no long integer, and reads as the exact magnitude of
// the digits read, negated after "-" ("&H123456789" reads as 4886718345).
TALVOR_API double parse_number(std::string_view text);

// Longest text of format_decimal: sign, 16 digits, point, "D", exponent sign, three digits.
inline constexpr std::size_t format_decimal_max = 23;

// Writes the decimal text of `value` (a blank or "-" in front, then the digits) to `buffer`,
// which must hold format_decimal_max bytes, and returns its length. Non-finite values give
// " INF", "-INF" or " NAN"; the program never formats one.
TALVOR_API std::size_t format_decimal(double value, char* buffer) noexcept;
TALVOR_API std::string format_decimal(double value);

// Longest text of format_hex: eight digits.
inline constexpr std::size_t format_hex_max = 8;

// Writes the upper-case hexadecimal digits of all 32 bits of `value`, without leading zeros,
// to `buffer` (format_hex_max bytes) and returns their count, 1 to 8.
TALVOR_API std::size_t format_hex(std::int32_t value, char* buffer) noexcept;
TALVOR_API std::string format_hex(std::int32_t value);

// `value` rounded to the nearest integer, ties to even. Raises error 6 for a NaN, an infinity,
// or a rounded value outside −2147483648 to 2147483647.
TALVOR_API std::int32_t round_to_long(double value);

// The relation of two doubles as numbers (+0 equals −0).
struct DoubleComparison {
    bool equal;
    bool less;
};
TALVOR_API DoubleComparison compare_double(double a, double b) noexcept;

// The equality of two 32-bit integers: all their bits are the same.
struct LongComparison {
    bool equal;
};
TALVOR_API LongComparison compare_long(std::int32_t a, std::int32_t b) noexcept;

}  // namespace talvor::numtext
