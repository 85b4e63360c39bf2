#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "numtext/numtext.hpp"
#include "runtime/error.hpp"

namespace numtext {

namespace {

// At most this many characters are examined, counted from the first character of the number
// proper; a longer text is read as if it ended there.
constexpr std::size_t window_length = 255;

// The first 18 significant digits make N, with 10^17 <= N < 10^18 < 2^63.
constexpr int significant_digits_taken = 18;

// The exponent after "E" or "D" saturates here.
constexpr int exponent_saturation = 32767;

// The decimal exponent is clamped to this range before scaling. It changes no result: with
// 10^17 <= N < 10^18, N × 10^−346 < 10^−328 rounds to 0, and N × 10^314 >= 10^331 overflows.
constexpr int decimal_exponent_min = -346;
constexpr int decimal_exponent_max = 314;

// 2^1024 − 2^970: the midpoint between the largest finite double and 2^1024, the smallest
// magnitude that rounds to infinity as a double.
constexpr Extended overflow_bound = Extended::from_parts(false, 1023, 0xFFFF'FFFF'FFFF'FC00u);

constexpr std::array<std::uint64_t, significant_digits_taken> powers_of_ten = [] {
    std::array<std::uint64_t, significant_digits_taken> powers{};
    std::uint64_t power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

constexpr char upper_case(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool is_decimal_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// White space skipped before the number: CR is not among it.
constexpr bool is_leading_white_space(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n';
}

// White space skipped anywhere inside the decimal form.
constexpr bool is_decimal_white_space(char c) noexcept {
    return is_leading_white_space(c) || c == '\r';
}

// The characters of the number: from its first character to the end of the text or of the
// 255-character window, whichever comes first. No read goes past `end`.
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
// accepted and change nothing; "%" and "&" demand a short or long integer.
void check_type_mark(const Cursor& candidate, IntegerReading reading) {
    switch (candidate.peek_upper()) {
        case '%':
            if (!is_short_integer(reading)) {
                runtime::raise_error(runtime::error_number::type_mismatch);
            }
            break;
        case '&':
            if (!reading.long_integer) {
                runtime::raise_error(runtime::error_number::type_mismatch);
            }
            break;
        default:
            break;
    }
}

// ---- Decimal form ----

struct DecimalNumber {
    bool negative = false;
    bool has_digit = false;
    bool has_point = false;
    bool has_exponent_letter = false;
    // The first (up to 18) significant digits as an integer, and the count of all of them.
    std::uint64_t leading_digits = 0;
    int significant_digits = 0;
    // B: mantissa digits before the point, leading zeros included.
    int digits_before_point = 0;
    // Z: zeros before the first non-zero digit, on either side of the point.
    int leading_zeros = 0;
    // X: the exponent's value, negative after "-".
    int exponent = 0;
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
// taken, then those that are dropped (counted, not rounded), each phase a loop of its own.
void read_digit_run(Cursor& in, DecimalNumber& number) {
    const char* const run_start = in.position();
    if (number.significant_digits == 0) {
        while (!in.at_end() && in.peek() == '0') {
            in.advance();
            ++number.leading_zeros;
        }
    }
    while (number.significant_digits < significant_digits_taken && !in.at_end() &&
           is_decimal_digit(in.peek())) {
        number.leading_digits =
            number.leading_digits * 10 + static_cast<std::uint64_t>(in.peek() - '0');
        ++number.significant_digits;
        in.advance();
    }
    while (!in.at_end() && is_decimal_digit(in.peek())) {
        ++number.significant_digits;
        in.advance();
    }
    const auto run_length = static_cast<int>(in.position() - run_start);
    if (run_length > 0) {
        number.has_digit = true;
        if (!number.has_point) {
            number.digits_before_point += run_length;
        }
    }
}

// Digits with at most one point; a second point ends the mantissa, and is consumed only when
// no digit came before it (the mantissa is then empty).
void read_mantissa(Cursor& in, DecimalNumber& number) {
    for (;;) {
        read_digit_run(in, number);
        if (in.at_end()) {
            return;
        }
        const char c = in.peek();
        if (is_decimal_white_space(c)) {
            in.skip_decimal_white_space();
        } else if (c == '.' && !number.has_point) {
            number.has_point = true;
            in.advance();
        } else {
            if (c == '.' && !number.has_digit) {
                in.advance();
            }
            return;
        }
    }
}

// "E" or "D", an optional sign, then digits whose value saturates at 32767. A letter without
// digits gives the exponent 0.
void read_exponent(Cursor& in, DecimalNumber& number) {
    in.skip_decimal_white_space();
    if (!in.take('E') && !in.take('D')) {
        return;
    }
    number.has_exponent_letter = true;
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
    number.exponent = negative ? -value : value;
}

// The whole digit string with its sign, for the type-mark checks. More than 10 significant
// digits is at least 10^10, beyond the long range; up to 18 are all in leading_digits.
IntegerReading decimal_integer_reading(const DecimalNumber& number) {
    IntegerReading reading;
    if (!number.has_digit || number.has_point || number.has_exponent_letter ||
        number.significant_digits > 10) {
        return reading;
    }
    const auto magnitude = static_cast<std::int64_t>(number.leading_digits);
    const std::int64_t value = number.negative ? -magnitude : magnitude;
    if (value >= INT32_MIN && value <= INT32_MAX) {
        reading.long_integer = true;
        reading.value = static_cast<std::int32_t>(value);
    }
    return reading;
}

// 0.d1 d2 ... d18 × 10^(X + B − Z), rounded once to Extended per multiplication and once to
// double.
double decimal_value(const DecimalNumber& number) {
    if (number.significant_digits == 0) {
        return 0.0;
    }
    const int taken = std::min(number.significant_digits, significant_digits_taken);
    const std::uint64_t n = number.leading_digits * powers_of_ten[significant_digits_taken - taken];
    // |X| <= 32767 and B, Z <= 255: E is formed exactly in an int.
    const int e = number.exponent + number.digits_before_point - number.leading_zeros -
                  significant_digits_taken;
    const Extended x = scale_pow10(Extended::from_integer(static_cast<std::int64_t>(n)),
                                   std::clamp(e, decimal_exponent_min, decimal_exponent_max));
    if (compare_magnitude(x, overflow_bound) >= 0) {
        runtime::raise_error(runtime::error_number::overflow);
    }
    const double magnitude = x.to_double();
    // A negative number whose magnitude rounds to 0 gives −0.
    return number.negative ? -magnitude : magnitude;
}

double read_decimal_form(Cursor in) {
    DecimalNumber number;
    read_decimal_sign(in, number);
    read_mantissa(in, number);
    read_exponent(in, number);
    in.skip_decimal_white_space();
    // The type mark is tested before Overflow.
    check_type_mark(in, decimal_integer_reading(number));
    return decimal_value(number);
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

double read_base_form(Cursor in, unsigned base) {
    const BaseDigits digits = read_base_digits(in, base);
    if (digits.beyond_32_bits) {
        // No long integer, so a "%" or "&" right after raises Type mismatch. The value is the
        // magnitude of the digits read: below 2^36, exact as a double.
        check_type_mark(in, IntegerReading{});
        const auto magnitude = static_cast<double>(digits.magnitude);
        return digits.negative ? -magnitude : magnitude;
    }
    const std::int32_t value = value_as_read(digits, in.peek_upper());
    check_type_mark(in, IntegerReading{is_long_integer(digits), value});
    return static_cast<double>(value);
}

}  // namespace

double parse_number(std::string_view text) {
    const char* position = text.data();
    const char* const end = text.data() + text.size();
    while (position != end && is_leading_white_space(*position)) {
        ++position;
    }
    if (position == end || *position != '&') {
        return read_decimal_form(Cursor(position, end));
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

}  // namespace numtext
