// format_decimal on every 64-bit pattern. The text has 2 to 23 characters, a blank or "-" in
// front as the sign position, and for a finite value: "-" exactly for a negative non-zero value,
// at most 16 significant digits, at most 18 characters without an exponent, and the digits
// survive a round trip at 16 digits as far as the number rules give one.
//
// What the rules give: take u, the unit of the 16th significant digit of the text T of x. The
// sixteen digits are those of the scaled value plus a bias just under half a unit, truncated;
// the scaled value is |x| to within a few units of 2^-64, so T lies within just over half a
// unit of x. parse_number reads T back as the Double y nearest to T, at least as near to T as x
// itself, so within just over half a unit of T too; and the text T' of y lies within just over
// half a unit of y. So T' lies within just over one unit of T, and both being whole units, T'
// is T or one unit away from it, with the same sign and, but at a power of ten, the same
// exponent. Near a tie of the 16th digit the one-unit step does happen (0x24ED16815EFFAEAB
// gives 8.196046915945568D-131, which reads as ...AC, 8.196046915945569D-131): about one Double
// in 10^8.
//
// At a power of ten the 16-digit steps below it are ten times finer than above it, with exact
// arithmetic as much as with ours, and u is the finer of the two steps. A Double x next to 10^n
// whose 16 digits round to 10^n reads back as the Double y nearest to 10^n, which can lie below
// 10^n by more than half a fine step; y is then written as sixteen 9s with the exponent one
// lower (0x1.1fa182c40c60ep-1020 gives 1D-307, which reads as 0x1.1fa182c40c60dp-1020,
// 9.999999999999999D-308). That text makes the round trip in its turn.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <talvor/numtext.hpp>

#include "error/error.hpp"
#include "fuzz/finding.hpp"

namespace {

using talvor_fuzz::finding;

std::string format(double value) {
    // A buffer of exactly format_decimal_max bytes on the heap: a byte written past it is an
    // AddressSanitizer finding.
    const std::unique_ptr<char[]> buffer(new char[talvor::numtext::format_decimal_max]);
    const std::size_t n = talvor::numtext::format_decimal(value, buffer.get());
    if (n < 2 || n > talvor::numtext::format_decimal_max) {
        finding("a text shorter than 2 or longer than 23 characters");
    }
    return std::string(buffer.get(), n);
}

// The text of the largest Doubles (about 1.7976931348623155E308 and up, of either sign). Its value
// lies above the midpoint between the largest Double and 2^1024, so it reads back as Overflow:
// the one place where 16 digits cannot make the round trip.
constexpr std::string_view beyond_the_overflow_bound = "1.797693134862316D+308";

// The significant digits of a text (without the sign position) and the exponent p for which its
// value is 0.d1d2... x 10^p.
struct Digits {
    std::string digits;
    int p = 0;

    // The digits as a whole number of units of the 16th digit, d1d2...d16 with zeros filled in.
    std::uint64_t sixteen_digit_units() const {
        std::uint64_t units = 0;
        for (std::size_t i = 0; i < 16; ++i) {
            units =
                units * 10 + (i < digits.size() ? static_cast<std::uint64_t>(digits[i] - '0') : 0);
        }
        return units;
    }
};

Digits digits_of(std::string_view rest) {
    const std::size_t letter = rest.find('D');
    const std::string_view mantissa = rest.substr(0, letter);
    const std::size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    std::string all = std::string(whole);
    if (point != std::string_view::npos) {
        all += mantissa.substr(point + 1);
    }
    Digits d;
    d.p = static_cast<int>(whole.size());
    if (letter != std::string_view::npos) {
        d.p += std::stoi(std::string(rest.substr(letter + 1)));
    }
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) {
        return {"0", 0};
    }
    d.p -= static_cast<int>(first);
    d.digits = all.substr(first, all.find_last_not_of('0') + 1 - first);
    return d;
}

// Two texts of at most 16 significant digits lie at most one unit of the finer of their 16th
// digits apart. With the same exponent, their sixteen-digit numbers differ by at most 1; across
// a power of ten (exponents one apart), the upper text is that power, 1 followed by zeros, and
// the lower one its sixteen 9s.
bool within_one_unit(const Digits& a, const Digits& b) {
    if (a.p == b.p) {
        const std::uint64_t x = a.sixteen_digit_units();
        const std::uint64_t y = b.sixteen_digit_units();
        return (x > y ? x - y : y - x) <= 1;
    }
    const Digits& upper = a.p > b.p ? a : b;
    const Digits& lower = a.p > b.p ? b : a;
    return upper.p == lower.p + 1 && upper.digits == "1" && lower.digits == std::string(16, '9');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
    double value;
    std::memcpy(&value, &bits, sizeof value);

    const std::string text = format(value);
    if (text[0] != ' ' && text[0] != '-') {
        finding("no sign position", text);
    }
    if (!std::isfinite(value)) {
        return 0;
    }
    if ((text[0] == '-') != (std::signbit(value) && value != 0)) {
        finding("the sign position does not match the sign", text);
    }
    const std::string_view rest = std::string_view(text).substr(1);
    if (rest.find_first_not_of("0123456789.D+-") != std::string_view::npos) {
        finding("a character that is no part of a number", text);
    }
    const bool exponent_form = rest.find('D') != std::string_view::npos;
    if (!exponent_form && text.size() > 18) {
        finding("a positional text longer than 18 characters", text);
    }
    const Digits digits = digits_of(rest);
    if (digits.digits.size() > 16) {
        finding("more than 16 significant digits", text);
    }

    double again;
    try {
        again = talvor::numtext::parse_number(text);
    } catch (const talvor::RunError& error) {
        if (error.code() == talvor::error_number::overflow && rest == beyond_the_overflow_bound) {
            return 0;
        }
        finding("parse_number raises an error on a formatted text", text);
    }
    if (value != 0 && std::signbit(again) != std::signbit(value)) {
        finding("the text reads back with the other sign", text);
    }
    const std::string text_again = format(again);
    if (text_again == text) {
        return 0;
    }
    if (text_again[0] != text[0]) {
        finding("the text reads back as a value whose text has the other sign", text);
    }
    const Digits back = digits_of(std::string_view(text_again).substr(1));
    if (!within_one_unit(digits, back)) {
        finding("the text reads back as a value with a text more than a unit away", text);
    }
    if (back.p == digits.p - 1) {
        // A power of ten that reads back as the sixteen 9s below it.
        if (format(talvor::numtext::parse_number(text_again)) != text_again) {
            finding("the sixteen 9s below a power of ten do not make the round trip", text);
        }
    }
    return 0;
}
