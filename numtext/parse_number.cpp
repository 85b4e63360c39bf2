// parse_number and parse_number_prefix: the decimal form and the base forms, with the type marks,
// and where the number ends.
//
// The quantities of the reading rules and their names here:
//
//   the window   255 characters from the number's first     window_length
//   white space  skipped before the number                  is_white_space_before_number
//                skipped inside the decimal form            is_decimal_white_space
//   X            the exponent's value after "E" or "D",     DecimalCounts::exponent_value
//                negative after "-"; its saturation         exponent_saturation
//   B            mantissa digits before the point           DecimalCounts::digits_before_point
//   Z            the leading zeros, on either side of the   DecimalCounts::leading_zeros
//                point
//   the significant digits: their count                     DecimalNumber::significant_digits
//                the first 18 of them as an integer         DecimalNumber::taken_digits
//                (all of them when fewer); the 18           significant_digits_taken
//   N            those digits padded with zeros to 18       padded_digits
//   E            X + B − Z − 18                             DecimalNumber::scale_exponent
//                its clamp                                  scale_exponent_min, _max
//   x            N × 10^E through scale_pow10               scaled
//   overflow_bound                                          overflow_bound
//   integral as written, with a digit: the integer          DecimalNumber::
//                reading decides the long integer             integer_reading_applies
//   long integer, short integer                             IntegerReading::long_integer,
//                                                             is_short_integer
//   M            the magnitude of a base form               BaseDigits::magnitude
//   v            a base form's value as read                value_as_read
//
// Two fast paths give the very results of the rules on the inputs they take, each compared with
// the general path by a test: read_plain_number_fast_path reads a plain number (sign, digits,
// point, exponent, nothing else) without the white-space and window bookkeeping, and
// exact_integer_fast_path gives a value that is an integer below 2^53 without scaling.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <talvor/numtext.hpp>
#include "error/error.hpp"
#include "numtext/extended.hpp"
#include "numtext/load_bytes.hpp"
#include "numtext/pow10_tables.hpp"
#include "numtext/powers_of_ten.hpp"

namespace talvor::numtext {

namespace {

// At most this many characters are examined, counted from the first character of the number
// proper; a longer text is read as if it ended there.
constexpr std::size_t window_length = 255;

// The first 18 significant digits make N, with 10^17 <= N < 10^18 < 2^63.
constexpr int significant_digits_taken = 18;

// The exponent after "E" or "D" saturates here.
constexpr int exponent_saturation = 32767;

// E is clamped to this range before scaling. It changes no result: with 10^17 <= N < 10^18,
// N × 10^−346 < 10^−328 rounds to 0, and N × 10^314 >= 10^331 overflows.
constexpr int scale_exponent_min = -346;
constexpr int scale_exponent_max = 314;

// 2^1024 − 2^970: the midpoint between the largest finite double and 2^1024, the smallest
// magnitude that rounds to infinity as a double.
constexpr Extended overflow_bound = Extended::from_parts(false, 1023, 0xFFFF'FFFF'FFFF'FC00u);

constexpr char upper_case(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool is_decimal_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// White space skipped before the number: CR is not among it.
constexpr bool is_white_space_before_number(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n';
}

// White space skipped anywhere inside the decimal form.
constexpr bool is_decimal_white_space(char c) noexcept {
    return is_white_space_before_number(c) || c == '\r';
}

// The characters of the number: from its first character to the end of the text or of the
// 255-character window, whichever comes first. No read goes past the end of the text, nor
// before its start.
class Cursor {
  public:
    Cursor(const char* begin, const char* text_end) noexcept
        : position_(begin),
          end_(static_cast<std::size_t>(text_end - begin) > window_length ? begin + window_length
                                                                          : text_end) {}

    bool at_end() const noexcept { return position_ == end_; }
    const char* position() const noexcept { return position_; }
    // Precondition: !at_end().
    char peek() const noexcept { return *position_; }
    // The next character upper-cased, or 0 at the end (0 is never part of a number).
    char peek_upper() const noexcept { return at_end() ? '\0' : upper_case(*position_); }
    void advance() noexcept { ++position_; }
    void advance(int count) noexcept { position_ += count; }

    bool take(char c) noexcept {
        if (peek_upper() != c) {
            return false;
        }
        advance();
        return true;
    }

    void skip_decimal_white_space() noexcept {
        while (!at_end() && is_decimal_white_space(*position_)) {
            ++position_;
        }
    }

    // The next eight characters as one word (load_characters), with a 0 byte for each
    // position at or beyond the end of the window.
    std::uint64_t next_eight() const noexcept {
        const auto left = static_cast<std::size_t>(end_ - position_);
        return left == 0 ? 0 : load_characters(position_, left);
    }

  private:
    const char* position_;
    const char* end_;
};

// ---- Eight digits at a time ----
//
// A word of eight characters (load_characters: the first one in the lowest byte) is examined and
// converted with whole-word arithmetic, so that a run of digits costs one step per eight digits
// and its end costs no branch per character.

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

// What the type-mark checks need to know of a number.
struct IntegerReading {
    // The number has a digit, is integral as written, and its written value lies in
    // −2147483648 to 2147483647.
    bool long_integer = false;
    // The value as read (after the 16-bit reading of the base forms); meaningful only for a
    // long integer.
    std::int32_t value = 0;
};

bool is_short_integer(IntegerReading reading) noexcept {
    return reading.long_integer && reading.value >= -32768 && reading.value <= 32767;
}

// The type mark: the character right after the number, if it is one. "#" and "!" are always
// accepted and change nothing; "%" and "&" demand a short or long integer. `reading` gives the
// IntegerReading; it is asked only when a "%" or "&" follows.
template <typename ReadInteger>
void check_type_mark(const Cursor& candidate, ReadInteger reading) {
    switch (candidate.peek_upper()) {
        case '%':
            if (!is_short_integer(reading())) {
                raise_error(error_number::type_mismatch);
            }
            break;
        case '&':
            if (!reading().long_integer) {
                raise_error(error_number::type_mismatch);
            }
            break;
        default:
            break;
    }
}

constexpr bool is_type_mark(char upper) noexcept {
    return upper == '#' || upper == '!' || upper == '%' || upper == '&';
}

// Where the number ends, with `after_number` right after it (after the white space that the
// decimal form skips) and its type mark checked: a mark is the number's last character, "%" and
// "&" checked against it, "#" and "!" accepted.
const char* end_of_number(const Cursor& after_number) noexcept {
    return after_number.position() + (is_type_mark(after_number.peek_upper()) ? 1 : 0);
}

// ---- Decimal form ----

// What the value of a decimal number and its type-mark check depend on, as both readers give
// it: the sign, the significant digits read, E, and whether the integer reading applies.
struct DecimalNumber {
    bool negative = false;
    // The first significant digits, up to significant_digits_taken of them, as an integer: 0
    // when there is no significant digit, and otherwise of min(significant_digits, 18) digits,
    // its first digit not 0.
    std::uint64_t taken_digits = 0;
    // The count of all the significant digits; those after the 18th are dropped, not rounded.
    int significant_digits = 0;
    // E = X + B − Z − 18, formed exactly (|X| <= 32767 and B, Z <= 255), not yet clamped.
    int scale_exponent = 0;
    // The number has a digit and is integral as written (no point, no exponent letter), so
    // that its integer reading, the whole digit string with the sign, decides whether it is a
    // long integer.
    bool integer_reading_applies = false;
};

// E = X + B − Z − 18: the value is 0.d1 d2 ... d18 × 10^(X + B − Z), as the point sits B − Z
// digits after the first significant digit and the exponent moves it X further.
constexpr int scale_exponent_of(int exponent_value, int digits_before_point,
                                int leading_zeros) noexcept {
    return exponent_value + digits_before_point - leading_zeros - significant_digits_taken;
}

// The general reader: what it counts on its way through the text, besides the DecimalNumber
// that it fills.
struct DecimalCounts {
    bool has_digit = false;
    bool has_point = false;
    bool has_exponent_letter = false;
    // B: mantissa digits before the point, leading zeros included.
    int digits_before_point = 0;
    // Z: zeros before the first non-zero digit, on either side of the point.
    int leading_zeros = 0;
    // X: the exponent's value, negative after "-".
    int exponent_value = 0;
};

void read_decimal_sign(Cursor& in, DecimalNumber& number) {
    in.skip_decimal_white_space();
    if (in.take('-')) {
        number.negative = true;
    } else {
        in.take('+');
    }
}

// One run of digits without white space or point: leading zeros, then the digits that are
// taken, then those that are dropped (counted, not rounded). After the leading zeros the digits
// go eight at a time.
void read_digit_run(Cursor& in, DecimalNumber& number, DecimalCounts& counts) {
    const char* const run_start = in.position();
    for (;;) {
        std::uint64_t word = in.next_eight();
        int digits = digit_run_length(word);
        // All eight are digits: the run may go on after them.
        const bool run_goes_on = digits == 8;
        if (number.significant_digits == 0) {
            const int zeros = std::min(zero_run_length(word), digits);
            counts.leading_zeros += zeros;
            in.advance(zeros);
            if (zeros == digits) {
                if (run_goes_on) {
                    continue;
                }
                break;
            }
            // The word's characters from the first significant digit on, 0 bytes after them.
            word >>= 8 * zeros;
            digits -= zeros;
        }
        const int taken = std::min(digits, significant_digits_taken - number.significant_digits);
        if (taken > 0) {
            number.taken_digits =
                number.taken_digits * powers_of_ten[static_cast<std::size_t>(taken)] +
                first_digits_value(word, taken);
        }
        number.significant_digits += digits;
        in.advance(digits);
        if (!run_goes_on) {
            break;
        }
    }
    const auto run_length = static_cast<int>(in.position() - run_start);
    if (run_length > 0) {
        counts.has_digit = true;
        if (!counts.has_point) {
            counts.digits_before_point += run_length;
        }
    }
}

// Digits with at most one point; a second point ends the mantissa, and is consumed only when
// no digit came before it (the mantissa is then empty).
void read_mantissa(Cursor& in, DecimalNumber& number, DecimalCounts& counts) {
    for (;;) {
        read_digit_run(in, number, counts);
        if (in.at_end()) {
            return;
        }
        const char c = in.peek();
        if (is_decimal_white_space(c)) {
            in.skip_decimal_white_space();
        } else if (c == '.' && !counts.has_point) {
            counts.has_point = true;
            in.advance();
        } else {
            if (c == '.' && !counts.has_digit) {
                in.advance();
            }
            return;
        }
    }
}

// "E" or "D", an optional sign, then digits whose value saturates at 32767. A letter without
// digits gives X = 0.
void read_exponent(Cursor& in, DecimalCounts& counts) {
    in.skip_decimal_white_space();
    if (!in.take('E') && !in.take('D')) {
        return;
    }
    counts.has_exponent_letter = true;
    in.skip_decimal_white_space();
    bool negative = false;
    if (in.take('-')) {
        negative = true;
    } else {
        in.take('+');
    }
    int value = 0;
    for (;;) {
        in.skip_decimal_white_space();
        if (in.at_end() || !is_decimal_digit(in.peek())) {
            break;
        }
        value = std::min(value * 10 + (in.peek() - '0'), exponent_saturation);
        in.advance();
    }
    counts.exponent_value = negative ? -value : value;
}

// The integer reading, for the type-mark checks. More than 10 significant digits is at least
// 10^10, beyond the long range; up to 10 are all in taken_digits.
IntegerReading decimal_integer_reading(const DecimalNumber& number) {
    IntegerReading reading;
    if (!number.integer_reading_applies || number.significant_digits > 10) {
        return reading;
    }
    const auto magnitude = static_cast<std::int64_t>(number.taken_digits);
    const std::int64_t value = number.negative ? -magnitude : magnitude;
    if (value >= INT32_MIN && value <= INT32_MAX) {
        reading.long_integer = true;
        reading.value = static_cast<std::int32_t>(value);
    }
    return reading;
}

// The decimal form by the general reader, in one pass, its type mark checked; `number_end` is
// set to where the number ends (end_of_number).
DecimalNumber read_decimal_form(Cursor in, const char*& number_end) {
    DecimalNumber number;
    DecimalCounts counts;
    read_decimal_sign(in, number);
    read_mantissa(in, number, counts);
    read_exponent(in, counts);
    in.skip_decimal_white_space();
    number.scale_exponent =
        scale_exponent_of(counts.exponent_value, counts.digits_before_point, counts.leading_zeros);
    number.integer_reading_applies =
        counts.has_digit && !counts.has_point && !counts.has_exponent_letter;
    // The type mark is tested before Overflow.
    check_type_mark(in, [&number] { return decimal_integer_reading(number); });
    number_end = end_of_number(in);
    return number;
}

// ---- The value of a decimal number ----

// `magnitude` (not negative) with the number's sign: a negative number whose magnitude is 0
// gives −0.
double with_sign(double magnitude, bool negative) noexcept {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                                 (std::uint64_t{negative} << 63));
}

// How many of the first 18 significant digits were read: all of them, or all there are.
int taken_count(const DecimalNumber& number) noexcept {
    return std::min(number.significant_digits, significant_digits_taken);
}

// N: the taken digits padded with zeros to 18 digits. Precondition: a significant digit.
std::uint64_t padded_digits(const DecimalNumber& number) noexcept {
    const auto padding = static_cast<std::size_t>(significant_digits_taken - taken_count(number));
    return number.taken_digits * powers_of_ten[padding];
}

// N as an Extended: N >= 10^17 is not 0, so it only needs normalising.
Extended extended_from_padded_digits(std::uint64_t n) noexcept {
    const int shift = std::countl_zero(n);
    return Extended::from_parts(false, 63 - shift, n << shift);
}

// x = N × 10^E through scale_pow10, with E clamped; Overflow at overflow_bound, else x rounded
// once to double.
double scaled_value(const DecimalNumber& number) {
    const Extended scaled = scale_pow10_inline(
        extended_from_padded_digits(padded_digits(number)),
        std::clamp(number.scale_exponent, scale_exponent_min, scale_exponent_max));
    if (compare_magnitude(scaled, overflow_bound) >= 0) {
        raise_error(error_number::overflow);
    }
    return with_sign(scaled.to_double(), number.negative);
}

// ---- Fast path: values that are integers below 2^53 ----
//
// The value is the taken digits read as an integer times 10^(last digit power), where the last
// digit power = E + 18 − (digits taken) is the power of ten of the last digit taken. When it
// lies in 0 to 15 and that product is below 2^53, the value is an integer below 2^53, and the
// fast path returns it without scaling.
//
// Why the scaling gives that integer v: with a last digit power of 0 or more and at least one
// digit taken, E lies in −17 to 15, inside the clamp, so scale_pow10 makes two multiplications
// (group 2 is 1 for |E| < 64), each by a stored power within 2^−64 of its value (relative) and
// each rounded to within 2^−64 of the exact product; so x = v × (1 + η) with
// |η| <= (1 + 2^−64)^4 − 1 < 2^−61. v is itself a double, and the nearest value that rounds to
// another double lies half a spacing away, at least v × 2^−54 (below a power of two the spacing
// halves: 2^(i − 53) below v = 2^i). |x − v| < v × 2^−61 is far inside that, and x is far below
// the overflow bound, so x rounds to v. A test compares this path with the scaling on integers
// written with and without point and exponent, on both sides of 2^53.

// Integers below 2^53 are exact doubles.
constexpr std::uint64_t exact_integer_limit = std::uint64_t{1} << 53;

// The largest power of ten below 2^53 is 10^15.
constexpr int exact_integer_max_power = 15;

// exact_integer_bounds[power] = ⌈2^53 / 10^power⌉, so that (taken digits) × 10^power < 2^53
// exactly when the taken digits lie below exact_integer_bounds[power]; 0 (no digits) for every
// power past exact_integer_max_power.
constexpr std::array<std::uint64_t, exact_integer_max_power + 2> exact_integer_bounds = [] {
    std::array<std::uint64_t, exact_integer_max_power + 2> bounds{};
    for (std::size_t power = 0; power <= exact_integer_max_power; ++power) {
        bounds[power] = (exact_integer_limit + powers_of_ten[power] - 1) / powers_of_ten[power];
    }
    return bounds;
}();

// The value when it is an integer below 2^53, as a double; false otherwise. Precondition: a
// significant digit.
bool exact_integer_fast_path(const DecimalNumber& number, double& value) noexcept {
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

// The value of a decimal number: +0 without a significant digit, whatever the sign; otherwise
// N × 10^E rounded once to Extended per multiplication and once to double.
inline double decimal_value(const DecimalNumber& number) {
    if (number.significant_digits == 0) {
        return 0.0;
    }
    double value;
    if (exact_integer_fast_path(number, value)) {
        return value;
    }
    return scaled_value(number);
}

// ---- Fast path: plain numbers ----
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
// applies. A test compares the two readers on generated texts of this shape.

// At most this many mantissa digits: their value stays below 10^19 < 2^64.
constexpr int plain_mantissa_digits = 19;

// The taken digits of a plain number stay below 10^18: 18 significant digits at most.
constexpr std::uint64_t plain_taken_digits_limit = powers_of_ten[significant_digits_taken];

// At most this many exponent digits: their value stays below the saturation.
constexpr int plain_exponent_digits = 4;

// The longest plain number: sign, 19 digits, point, letter, sign and 4 digits. A longer text
// goes to the general reader at once, so that a run of digits costs at most four words here.
constexpr std::size_t plain_text_max =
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
        return (load_characters(begin_ + start, 8) >> half_shift) >> half_shift;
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
    number.integer_reading_applies = !has_point & !has_exponent_letter;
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

// What reading a number gives: its value and the end of its text.
struct NumberReading {
    double value;
    const char* end;
};

// The decimal form from `begin` (after the white space before the number) to `end`: a plain
// number by the fast path, anything else by the general reader. A plain number is the whole
// text, so it ends at `end`.
NumberReading read_decimal(const char* begin, const char* end) {
    DecimalNumber number;
    const char* number_end = end;
    if (!read_plain_number_fast_path(begin, end, number)) {
        number = read_decimal_form(Cursor(begin, end), number_end);
    }
    return {decimal_value(number), number_end};
}

// ---- Base forms ----

constexpr int digit_value(char upper) noexcept {
    if (is_decimal_digit(upper)) {
        return upper - '0';
    }
    if (upper >= 'A' && upper <= 'Z') {
        return upper - 'A' + 10;
    }
    return 99;
}

struct BaseDigits {
    bool negative = false;
    bool has_digit = false;
    // M, accumulated as an unsigned 32-bit value; once a digit carries it past 32 bits the
    // digits end right after that digit, and `magnitude` holds all the digits read.
    std::uint64_t magnitude = 0;
    bool beyond_32_bits = false;
};

// The sign directly after the prefix, then the digits smaller than the base; nothing skipped.
BaseDigits read_base_digits(Cursor& in, unsigned base) {
    BaseDigits digits;
    digits.negative = in.take('-');
    if (!digits.negative) {
        in.take('+');
    }
    while (!in.at_end()) {
        const auto digit = static_cast<unsigned>(digit_value(upper_case(in.peek())));
        if (digit >= base) {
            break;
        }
        in.advance();
        digits.has_digit = true;
        digits.magnitude = digits.magnitude * base + digit;
        if (digits.magnitude > UINT32_MAX) {
            digits.beyond_32_bits = true;
            break;
        }
    }
    return digits;
}

// v: M, or after "-" its two's complement, in 32 bits, read as signed; then the 16-bit
// reading, unless "-" was written, M needs more than 16 bits, or "&" follows the digits.
std::int32_t value_as_read(const BaseDigits& digits, char following) {
    const auto m = static_cast<std::uint32_t>(digits.magnitude);
    if (!digits.negative && m <= 0xFFFF && following != '&') {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(m));
    }
    return static_cast<std::int32_t>(digits.negative ? 0u - m : m);
}

// The written value, M or −M, lies in −2147483648 to 2147483647.
bool is_long_integer(const BaseDigits& digits) {
    const std::uint64_t limit = digits.negative ? 0x8000'0000u : 0x7FFF'FFFFu;
    return digits.has_digit && !digits.beyond_32_bits && digits.magnitude <= limit;
}

// A base form from the character after its prefix. It ends after its digits and its type mark;
// nothing is skipped.
NumberReading read_base_form(Cursor in, unsigned base) {
    const BaseDigits digits = read_base_digits(in, base);
    if (digits.beyond_32_bits) {
        // No long integer, so a "%" or "&" right after raises Type mismatch. The value is the
        // magnitude of the digits read: below 2^36, exact as a double.
        check_type_mark(in, [] { return IntegerReading{}; });
        const auto magnitude = static_cast<double>(digits.magnitude);
        return {digits.negative ? -magnitude : magnitude, end_of_number(in)};
    }
    const std::int32_t value = value_as_read(digits, in.peek_upper());
    check_type_mark(in, [&] { return IntegerReading{is_long_integer(digits), value}; });
    return {static_cast<double>(value), end_of_number(in)};
}

// The number at the start of `text` and where it ends: the one reader of parse_number and
// parse_number_prefix.
NumberReading read_number(std::string_view text) {
    const char* position = text.data();
    const char* const end = text.data() + text.size();
    while (position != end && is_white_space_before_number(*position)) {
        ++position;
    }
    if (position == end || *position != '&') {
        return read_decimal(position, end);
    }
    // "&H" selects base 16 and "&O" base 8; a bare "&" is octal too, and the character after
    // it (if any) already belongs to the number.
    ++position;
    unsigned base = 8;
    if (position != end) {
        const char letter = upper_case(*position);
        if (letter == 'H' || letter == 'O') {
            base = letter == 'H' ? 16 : 8;
            ++position;
        }
    }
    return read_base_form(Cursor(position, end), base);
}

}  // namespace

// Flattened, and defined before parse_number: the whole reader is built into this function
// first, which leaves parse_number the only caller of read_number, so that the compilers build
// all of it into parse_number as one function, as they would without this one, and drop the end
// that parse_number does not return.
[[gnu::flatten]] ParsedNumber parse_number_prefix(std::string_view text) {
    const NumberReading reading = read_number(text);
    return {reading.value, static_cast<std::size_t>(reading.end - text.data())};
}

double parse_number(std::string_view text) {
    return read_number(text).value;
}

}  // namespace talvor::numtext
