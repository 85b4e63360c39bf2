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
// This file holds the general rule. Two fast paths beside it, in parse_number_fast_paths.hpp,
// give the very results of the rule on the inputs they take, each with why it does and a test
// that compares it with the rule: read_plain_number_fast_path reads a plain number (sign,
// digits, point, exponent, nothing else) without the white-space and window bookkeeping, and
// exact_integer_fast_path gives a value that is an integer below 2^53 without scaling. The
// DecimalNumber that both the general reader and the plain-number path fill is in
// decimal_number.hpp, the character and digit-word helpers they share in number_characters.hpp.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <talvor/numtext.hpp>
#include "error/error.hpp"
#include "numtext/decimal_number.hpp"
#include "numtext/extended.hpp"
#include "numtext/load_bytes.hpp"
#include "numtext/number_characters.hpp"
#include "numtext/parse_number_fast_paths.hpp"
#include "numtext/pow10_tables.hpp"
#include "numtext/powers_of_ten.hpp"

namespace talvor::numtext {

namespace {

// At most this many characters are examined, counted from the first character of the number
// proper; a longer text is read as if it ended there.
constexpr std::size_t window_length = 255;

// The exponent after "E" or "D" saturates here.
constexpr int exponent_saturation = 32767;

// E is clamped to this range before scaling. It changes no result: with 10^17 <= N < 10^18,
// N × 10^−346 < 10^−328 rounds to 0, and N × 10^314 >= 10^331 overflows.
constexpr int scale_exponent_min = -346;
constexpr int scale_exponent_max = 314;

// 2^1024 − 2^970: the midpoint between the largest finite double and 2^1024, the smallest
// magnitude that rounds to infinity as a double.
constexpr Extended overflow_bound = Extended::from_parts(false, 1023, 0xFFFF'FFFF'FFFF'FC00u);

// What the fast paths' equivalence with the general rule rests on, in terms of the limits here:
// a plain number lies inside the window and its exponent below the saturation, and the scale
// exponent of an exact integer (−17 to 15) inside the clamp.
static_assert(plain_text_max <= window_length);
static_assert(powers_of_ten[plain_exponent_digits] - 1 < exponent_saturation);
static_assert(scale_exponent_min <= 1 - significant_digits_taken &&
              exact_integer_max_power <= scale_exponent_max);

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
