// format_decimal on every 64-bit pattern. The text has 2 to 23 characters, a blank or "-" in
// front as the sign position, and for a finite value: "-" exactly for a negative non-zero value,
// at most 16 significant digits, at most 18 characters without an exponent, and the digits
// survive a round trip at 16 digits: parse_number reads the text (with its "D" exponent) back as
// a Double that format_decimal writes as the same text.
//
// The round trip has one exception that the rounding itself makes, with exact arithmetic as
// much as with ours: at a power of ten the 16-digit steps below it are ten times finer than
// above it. A Double x next to 10^n whose 16 digits round to 10^n reads back as the Double y
// nearest to 10^n, which can lie below 10^n by more than half a fine step; y is then written as
// sixteen 9s with the exponent one lower (0x1.1fa182c40c60ep-1020 gives 1D-307, which reads as
// 0x1.1fa182c40c60dp-1020, 9.999999999999999D-308). That text makes the round trip in its turn.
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
    const Digits below = digits_of(std::string_view(text_again).substr(1));
    if (digits.digits != "1" || below.digits != std::string(16, '9') || below.p != digits.p - 1) {
        finding("the text reads back as a value with another text", text);
    }
    if (format(talvor::numtext::parse_number(text_again)) != text_again) {
        finding("the sixteen 9s below a power of ten do not make the round trip", text);
    }
    return 0;
}
