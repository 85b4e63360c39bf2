// The parser's fast paths (internal to the number library; parse_number.cpp alone includes it):
// shortcuts beside the general rule of parse_number.cpp, each giving the very result of that
// rule on the inputs it takes. Beside each one stands why it gives that result, and a test
// compares it with the general rule:
//
//   read_plain_number_fast_path   reads a plain number (sign, digits, point, exponent, nothing
//                                 else) into the DecimalNumber of the general reader, without
//                                 its white-space and window bookkeeping;
//   exact_integer_fast_path       gives the value of a DecimalNumber that is an integer below
//                                 2^53 without scaling it.
//
// They are defined here, inline and in an unnamed namespace, rather than in a translation unit
// of their own: the reader takes one or both of them on nearly every call, and the compilers
// build them into it only when they see their code and it is local to parse_number.cpp. Called
// as functions of their own they cost parse_number a quarter more instructions on decimal
// texts and over a third more on integers.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "numtext/decimal_number.hpp"
#include "numtext/load_bytes.hpp"
#include "numtext/number_characters.hpp"
#include "numtext/powers_of_ten.hpp"

namespace talvor::numtext {

// Definitions in an unnamed namespace in a header, on purpose (see the top of the file): one
// translation unit includes it, and the compilers build them into the reader.
// NOLINTBEGIN(cert-dcl59-cpp, misc-definitions-in-headers)
namespace {

// ---- Plain numbers ----
//
// Most texts are a plain number: an optional sign, digits with at most one point, and an
// optional exponent letter with an optional sign and one to four digits, and nothing else up
// to the end of the text: no white space, no type mark, no second point. The fast path reads
// that shape a word at a time into the DecimalNumber that the general reader would give. Any
// other text (or one of more than 19 mantissa digits, or of more than 18 significant ones) is
// left to the general reader, which reads it again from its start.
//
// Why the number is the general reader's: on such a text the general reader skips no white
// space, and its window holds the whole number (at most 1 + 19 + 1 + 1 + 1 + 4 = 27
// characters). Let the mantissa have L digits (mantissa_digits), F of them after the point,
// with the value V (mantissa_value). Leading zeros add nothing to V, so V is the value of the
// significant digits; their count is the digit count of V, at most 18, so every one of them is
// taken, and the taken digits are V. The digits before the point number B = L − F, and the
// leading zeros Z = L − (digits of V). An exponent of at most four digits stays below the
// saturation, so X is its value, negated after "-". Nothing follows the number, so no type mark
// applies. ParseNumberDecimal.PlainNumberFastPathReadsAsTheGeneralReader compares the two
// readers on generated texts of this shape.

// At most this many mantissa digits: their value stays below 10^19 < 2^64.
inline constexpr int plain_mantissa_digits = 19;

// The taken digits of a plain number stay below 10^18: 18 significant digits at most.
inline constexpr std::uint64_t plain_taken_digits_limit = powers_of_ten[significant_digits_taken];

// At most this many exponent digits: their value stays below the saturation.
inline constexpr int plain_exponent_digits = 4;

// The longest plain number: sign, 19 digits, point, letter, sign and 4 digits. A longer text
// goes to the general reader at once, so that a run of digits costs at most four words here.
inline constexpr std::size_t plain_text_max =
    1 + plain_mantissa_digits + 1 + 1 + 1 + plain_exponent_digits;

// The text of a plain number (the number's first character to the end of the text), read a
// word at a time: word_at(i) holds the eight characters from offset i, the first in the lowest
// byte, with 0 bytes at and past the end. No read leaves the text. A text shorter than eight
// characters is one word, loaded once; a longer one is read by eight-character loads that end
// at the text's end at the latest. The reader is made for each of the two, so that neither
// asks which one it has at every word.
class ShortPlainText {
  public:
    // Precondition: 1 <= size <= 7.
    ShortPlainText(const char* begin, std::size_t size) noexcept
        : size_(size), word_(load_characters(begin, size)) {}

    std::size_t size() const noexcept { return size_; }
    // Precondition: offset <= size() (so the shift stays below 64).
    std::uint64_t word_at(std::size_t offset) const noexcept { return word_ >> (8 * offset); }

  private:
    std::size_t size_;
    std::uint64_t word_;
};

class LongPlainText {
  public:
    // Precondition: size >= 8.
    LongPlainText(const char* begin, std::size_t size) noexcept : begin_(begin), size_(size) {}

    std::size_t size() const noexcept { return size_; }
    // Precondition: offset <= size(). The load starts at most 8 characters before `offset`, and
    // the characters before offset are shifted out (in two halves: the shift is 64 at the end).
    std::uint64_t word_at(std::size_t offset) const noexcept {
        const std::size_t start = std::min(offset, size_ - 8);
        const auto half_shift = static_cast<unsigned>(4 * (offset - start));
        return (load_eight(begin_ + start) >> half_shift) >> half_shift;
    }

  private:
    const char* begin_;
    std::size_t size_;
};

// The run of digits at `offset`, appended to `value` and counted in `count`, eight at a time;
// returns the character after it (0 at the end). Beyond 19 digits the value wraps around; the
// caller then rejects the text.
template <typename Text>
inline char read_plain_digits(const Text& text, std::size_t& offset, std::uint64_t& value,
                              int& count) noexcept {
    for (;;) {
        const std::uint64_t word = text.word_at(offset);
        const int digits = digit_run_length(word);
        value = value * powers_of_ten[static_cast<std::size_t>(digits)] +
                first_digits_value(word, digits);
        count += digits;
        offset += static_cast<std::size_t>(digits);
        if (digits < 8) {
            return static_cast<char>(word >> (8 * digits));
        }
    }
}

template <typename Text>
inline bool read_plain_number_fast_path(const Text& text, DecimalNumber& number) noexcept {
    // The sign without a branch: whether there is one changes from one number to the next.
    char c = static_cast<char>(text.word_at(0));
    number.negative = c == '-';
    std::size_t offset = static_cast<std::size_t>(number.negative | (c == '+'));
    std::uint64_t mantissa_value = 0;
    int mantissa_digits = 0;
    c = read_plain_digits(text, offset, mantissa_value, mantissa_digits);
    const int digits_before_point = mantissa_digits;
    const bool has_point = c == '.';
    if (has_point) {
        ++offset;
        c = read_plain_digits(text, offset, mantissa_value, mantissa_digits);
    }
    int exponent_value = 0;
    c = upper_case(c);
    const bool has_exponent_letter = c == 'E' || c == 'D';
    if (has_exponent_letter) {
        ++offset;
        std::uint64_t word = text.word_at(offset);
        c = static_cast<char>(word);
        const bool negative = c == '-';
        if (negative || c == '+') {
            ++offset;
            word >>= 8;
        }
        // A letter needs its digits here, and none may need the general reader's saturation.
        const int digits = digit_run_length(word);
        if (digits == 0 || digits > plain_exponent_digits) {
            return false;
        }
        exponent_value = static_cast<int>(first_digits_value(word, digits));
        exponent_value = negative ? -exponent_value : exponent_value;
        offset += static_cast<std::size_t>(digits);
    }
    // One test for all of them, written with & rather than &&: it almost never fails.
    const bool whole_text = offset == text.size();
    const bool digits_fit = (mantissa_digits > 0) & (mantissa_digits <= plain_mantissa_digits) &
                            (mantissa_value < plain_taken_digits_limit);
    if (!(whole_text & digits_fit)) {
        return false;
    }
    number.taken_digits = mantissa_value;
    // The significant digits are the digits of V: all L of them when the mantissa does not
    // begin with a zero, which is the common case and needs no count.
    const bool leading_zero =
        mantissa_value < powers_of_ten[static_cast<std::size_t>(mantissa_digits - 1)];
    number.significant_digits =
        leading_zero ? decimal_digit_count(mantissa_value) : mantissa_digits;
    number.scale_exponent = scale_exponent_of(exponent_value, digits_before_point,
                                              mantissa_digits - number.significant_digits);
    number.integer_reading_applies = (!has_point) & (!has_exponent_letter);
    return true;
}

// A plain number from `begin` to `end` read into `number`; false for any other text.
inline bool read_plain_number_fast_path(const char* begin, const char* end, DecimalNumber& number) {
    const auto size = static_cast<std::size_t>(end - begin);
    if (size == 0 || size > plain_text_max) {
        return false;
    }
    return size < 8 ? read_plain_number_fast_path(ShortPlainText(begin, size), number)
                    : read_plain_number_fast_path(LongPlainText(begin, size), number);
}

// ---- Values that are integers below 2^53 ----
//
// The value is the taken digits read as an integer times 10^(last digit power), where the last
// digit power = E + 18 − (digits taken) is the power of ten of the last digit taken. When it
// lies in 0 to 15 and that product is below 2^53, the value is an integer below 2^53, and the
// fast path returns it without scaling.
//
// Why the scaling gives that integer v: with a last digit power of 0 or more and at least one
// digit taken, E lies in −17 to 15, inside scaled_value's clamp, so scale_pow10 makes two
// multiplications (group 2 is 1 for |E| < 64), each by a stored power within 2^−64 of its value
// (relative) and each rounded to within 2^−64 of the exact product; so x = v × (1 + η) with |η| <=
// (1 + 2^−64)^4 − 1 < 2^−61. v is itself a double, and the nearest value that rounds to another
// double lies half a spacing away, at least v × 2^−54 (below a power of two the spacing halves:
// 2^(i − 53) below v = 2^i). |x − v| < v × 2^−61 is far inside that, and x is far below the
// overflow bound, so x rounds to v.
// ParseNumberDecimal.ExactIntegerFastPathGivesTheValueOfTheScaling compares this path with the
// scaling on integers written with and without point and exponent, on both sides of 2^53.

// Integers below 2^53 are exact doubles.
inline constexpr std::uint64_t exact_integer_limit = std::uint64_t{1} << 53;

// The largest power of ten below 2^53 is 10^15.
inline constexpr int exact_integer_max_power = 15;

// exact_integer_bounds[power] = ⌈2^53 / 10^power⌉, so that (taken digits) × 10^power < 2^53
// exactly when the taken digits lie below exact_integer_bounds[power]; 0 (no digits) for every
// power past exact_integer_max_power.
inline constexpr std::array<std::uint64_t, exact_integer_max_power + 2> exact_integer_bounds = [] {
    std::array<std::uint64_t, exact_integer_max_power + 2> bounds{};
    for (std::size_t power = 0; power <= exact_integer_max_power; ++power) {
        bounds[power] = (exact_integer_limit + powers_of_ten[power] - 1) / powers_of_ten[power];
    }
    return bounds;
}();

// The value when it is an integer below 2^53, as a double; false otherwise. Precondition: a
// significant digit.
inline bool exact_integer_fast_path(const DecimalNumber& number, double& value) noexcept {
    const int last_digit_power =
        number.scale_exponent + significant_digits_taken - taken_count(number);
    // A negative power becomes a large unsigned one, past every bound.
    const auto index = std::min(static_cast<unsigned>(last_digit_power),
                                static_cast<unsigned>(exact_integer_max_power + 1));
    if (number.taken_digits >= exact_integer_bounds[index]) {
        return false;
    }
    const std::uint64_t integer = number.taken_digits * powers_of_ten[index];
    value = with_sign(static_cast<double>(integer), number.negative);
    return true;
}

}  // namespace
// NOLINTEND(cert-dcl59-cpp, misc-definitions-in-headers)

}  // namespace talvor::numtext
