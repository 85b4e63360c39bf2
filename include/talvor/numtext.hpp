// TALVOR's number library: reading numbers from text and writing numbers as text, with the
// exact rules that the converter's result lines depend on.
//
//   #include <talvor/numtext.hpp>
//   double v = talvor::numtext::parse_number("&HFF");       // 255
//   std::string d = talvor::numtext::format_decimal(v);     // " 255"
//   std::string h = talvor::numtext::format_hex(talvor::numtext::round_to_long(v));  // "FF"
//   talvor::numtext::ParsedNumber p = talvor::numtext::parse_number_prefix("12%, 7");
//                                                           // value 12, length 3
//
// Every function here is a pure function of its arguments: none keeps state, prints, or reads
// anything, so they are safe to call from several threads at once. The only failures are
// run-time errors, thrown as talvor::RunError (<talvor/error.hpp>): error 6 "Overflow" and
// error 13 "Type mismatch", with nothing else happening. The try_ forms below report the same
// errors in their result instead, for callers without exceptions:
//
//   talvor::numtext::PrefixResult r = talvor::numtext::try_parse_number_prefix("40000%");
//                                                           // error 13, value 0, length 0
//
// The decimal arithmetic runs on the library's own 64-bit-significand floating point, never on
// the compiler's, so every result is the same on every compiler and architecture.
//
// The public headers are ASCII only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <talvor/error.hpp>
#include <talvor/export.hpp>

namespace talvor::numtext {

// ---- Reading ----
//
// parse_number reads the number at the start of `text` by the number rules alone. What the
// converter does around it is the program's, not the library's: it upper-cases and trims the
// command text, and it reads a text that ends in "h" as hexadecimal by putting "&H" in place of
// the "h". parse_number knows no suffix: "FFh" reads as 0 (no decimal digit) and "1Fh" as 1.
//
// What it reads, letters in either case:
//
//   - white space before the number: blanks, tabs and line feeds. CR is not among them: it
//     begins a decimal form, which skips it, so "\r5" reads as 5 and "\r&HFF" raises error 13;
//   - the decimal form: an optional "+" or "-", digits with at most one ".", then optionally
//     "E" or "D", an optional sign and the exponent's digits (its value saturates at 32767; a
//     letter without digits is an exponent of 0). Blanks, tabs, CR and LF are skipped anywhere
//     in it, so "1 000" reads as 1000. A value beyond the range of a double raises error 6;
//     one too small for a double rounds to zero;
//   - the base forms: "&H" and hexadecimal digits, "&O" or a bare "&" and octal digits, with
//     an optional sign right after the prefix and no white space anywhere. The value is a
//     32-bit integer ("&HFFFFFFFF" reads as -1). A magnitude of at most FFFF written without
//     "-" and without a following "&" mark is a 16-bit integer: "&HFFFF" and "&O177777" read
//     as -1, "&HFFFF&" as 65535, "&H10000" as 65536, "&H-FFFF" as -65535. A magnitude that
//     needs more than 32 bits ends right after the digit that carries it past them; it is no
//     long integer, and reads as the exact magnitude of the digits read, negated after "-"
//     ("&H123456789" reads as 4886718345);
//   - a type mark right after the number (in the decimal form, after the white space it
//     skips): "#" and "!" change nothing; "%" demands a short integer (-32768 to 32767) and
//     "&" a long integer (-2147483648 to 2147483647), either written without a point or an
//     exponent, and a number that does not satisfy its mark raises error 13 ("40000%",
//     "1.5&"). A sign belongs to the decimal form only: "-&HFF" is a decimal number without
//     digits followed by the mark "&", and raises error 13.
//
// At most 255 characters are looked at, counted from the first character of the number proper
// (after the white space before it, and after a base form's prefix). The number ends at the
// first character that cannot continue it and the rest of the text is ignored; a text without
// a number reads as 0.
TALVOR_API double parse_number(std::string_view text);

// A number read from the start of a text: its value, and how many bytes of the text it took.
struct ParsedNumber {
    double value;
    std::size_t length;
};

// The number at the start of `text` as parse_number reads it, and where it ended: `value` is
// parse_number(text) bit for bit and the errors raised are the same; `length` is the count of
// bytes of `text` that the reader took, so that text.substr(length) is what follows the
// number. The reader takes
//
//   - the white space before the number;
//   - in the decimal form, every blank, tab, CR and LF that it skips, also those after the
//     last digit ("12 " takes 3 bytes, " 1 000x" 6), and whatever it accepts without a digit:
//     a sign, a point, an exponent letter ("1E" takes 2, "abc" 0);
//   - a base form's prefix, with or without digits ("&H" takes 2, "&H123456789A" 11);
//   - the type mark.
//
// The bytes taken read alone as the same number: parse_number_prefix(text.substr(0, length))
// gives the same value and the same length.
TALVOR_API ParsedNumber parse_number_prefix(std::string_view text);

// ---- Writing ----
//
// The buffer functions write no NUL: they return the count of characters written, and only
// those are written.

// Longest text of format_decimal: sign, 16 digits, point, "D", exponent sign, three digits.
inline constexpr std::size_t format_decimal_max = 23;

// Writes the decimal text of `value` to `buffer`, which must hold format_decimal_max bytes, and
// returns its length. The text is a blank (also for -0) or "-", then at most 16 significant
// digits without trailing zeros and without a "0" before the point: 0.1 gives " .1", -1 gives
// "-1", 123.456 gives " 123.456". A value of 10^16 or more, or one whose last digit lies more
// than 16 places after the point, is written with "D" and the signed exponent of its first
// digit, of two digits at least: 1E16 gives " 1D+16", 1.5E-16 " 1.5D-16". Non-finite values
// give " INF", "-INF" or " NAN"; the program never formats one.
//
// How it rounds: the sixteen digits are those of |value| scaled to [0.1, 1) by the library's
// own 64-bit-significand arithmetic, from the exact decimal exponent D (10^(D-1) <= |value| <
// 10^D): |value| times 10^-D in at most three products by stored powers of ten, each rounded,
// and times a stored 0.1 when that reaches 1 - 922 x 2^-64; then a bias of 922 x 2^-64 is
// added, just under half a unit of the 16th digit, and the rest truncated. So a rest beyond the
// 16th digit below 0.50018 of a unit is dropped (1000000000000000.5 gives " 1000000000000000")
// and one at or above it raises the last digit. The rounded products make the scaled value
// differ from the exact |value| / 10^D by a few units of 2^-64 (relative): for a value within
// that distance of a dividing line between two 16-digit results, the last digit may differ
// from |value| rounded exactly in this way (the number rules also allow the scaling to start
// from a first estimate of D - 1, which can move such a digit too; this library starts from
// D). The text is the same on every build, and every integer of up to 16 digits comes out as
// its exact digits.
TALVOR_API std::size_t format_decimal(double value, char* buffer) noexcept;
TALVOR_API std::string format_decimal(double value);

// Longest text of format_hex: eight digits.
inline constexpr std::size_t format_hex_max = 8;

// Writes the upper-case hexadecimal digits of all 32 bits of `value`, without leading zeros,
// to `buffer` (format_hex_max bytes) and returns their count, 1 to 8.
TALVOR_API std::size_t format_hex(std::int32_t value, char* buffer) noexcept;
TALVOR_API std::string format_hex(std::int32_t value);

// `value` rounded to the nearest integer, ties to even. Raises error 6 for a NaN, an infinity,
// or a rounded value outside -2147483648 to 2147483647.
TALVOR_API std::int32_t round_to_long(double value);

// ---- Without exceptions ----
//
// The same three readings for a caller that takes no exceptions (one built with
// -fno-exceptions, or one that would rather test a result), in the manner of std::from_chars:
// each returns its result with an error number instead of throwing, and throws nothing.
//
//   auto [value, error] = talvor::numtext::try_parse_number("1E999");
//   if (error == talvor::error_number::overflow) { ... }
//
// On success `error` is 0 and `value` (and `length`) are those of the throwing form bit for
// bit. On an error, `error` is the number that the throwing form raises (error_number::overflow
// or error_number::type_mismatch), `value` is 0 and `length` is 0.
//
// They are written on the throwing forms, catching the RunError inside the library: a
// successful reading costs a call more than the throwing form, an error what an exception
// costs. A program built without exceptions calls these in place of parse_number,
// parse_number_prefix and round_to_long, whose RunError would end it (std::terminate); the
// others raise none. The library keeps exceptions on whatever flags the program has.
struct NumberResult {
    double value;
    ErrorCode error;
};

struct PrefixResult {
    double value;
    std::size_t length;
    ErrorCode error;
};

struct LongResult {
    std::int32_t value;
    ErrorCode error;
};

// parse_number(text) without exceptions.
TALVOR_API NumberResult try_parse_number(std::string_view text) noexcept;
// parse_number_prefix(text) without exceptions.
TALVOR_API PrefixResult try_parse_number_prefix(std::string_view text) noexcept;
// round_to_long(value) without exceptions.
TALVOR_API LongResult try_round_to_long(double value) noexcept;

// ---- Comparing ----
//
// The relation of two doubles as numbers (+0 equals -0).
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
