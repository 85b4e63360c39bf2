// parse_number on generated texts: the decimal form against a plain reference of the same steps
// on the x87 unit, and the bounds of what it reads on arbitrary texts.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <talvor/numtext.hpp>
#include "error/error.hpp"
#include "numtext/extended.hpp"
#include "test_support.hpp"
#include "tests/support/guard_page.hpp"

namespace {

using numtext_test::case_count;
using numtext_test::fixed_seed;

// The outcome of reading a text: a value (as its bits) or an error number.
struct Outcome {
    std::uint64_t bits = 0;
    talvor::ErrorCode error = 0;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome outcome_of(std::string_view text) {
    try {
        return {std::bit_cast<std::uint64_t>(talvor::numtext::parse_number(text)), 0};
    } catch (const talvor::RunError& error) {
        return {0, error.code()};
    }
}

[[maybe_unused]] std::string describe(const Outcome& outcome) {
    if (outcome.error != 0) {
        return "error " + std::to_string(outcome.error);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (0x%016llx)", std::bit_cast<double>(outcome.bits),
                  static_cast<unsigned long long>(outcome.bits));
    return text;
}

#if TALVOR_TEST_HAS_X87
// The decimal form, step by step and without shortcuts, on the x87 unit: blanks removed, the
// digit string and the exponent collected, 18 significant digits, the exponent clamped, the
// powers read by the C library's strtold and multiplied in, the overflow test, one conversion
// to double. Only for the texts generated below: a sign, digits with at most one point, and an
// optional exponent.
class X87Reference {
  public:
    X87Reference() {
        for (int power = 0; power <= 383; ++power) {
            up_[power] = std::strtold(("1e" + std::to_string(power)).c_str(), nullptr);
            down_[power] = std::strtold(("1e-" + std::to_string(power)).c_str(), nullptr);
        }
        overflow_bound_ = std::ldexp(static_cast<long double>(0xFFFF'FFFF'FFFF'FC00u), 1023 - 63);
    }

    Outcome read(std::string_view text) const {
        std::string clean;
        for (const char c : text) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                clean += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            }
        }
        std::size_t i = 0;
        bool negative = false;
        if (i < clean.size() && (clean[i] == '+' || clean[i] == '-')) {
            negative = clean[i++] == '-';
        }
        std::string digits;
        long long digits_before_point = -1;
        for (; i < clean.size() &&
               (std::isdigit(static_cast<unsigned char>(clean[i])) || clean[i] == '.');
             ++i) {
            if (clean[i] == '.') {
                digits_before_point = static_cast<long long>(digits.size());
            } else {
                digits += clean[i];
            }
        }
        if (digits_before_point < 0) {
            digits_before_point = static_cast<long long>(digits.size());
        }
        long long exponent = 0;
        if (i < clean.size() && (clean[i] == 'E' || clean[i] == 'D')) {
            ++i;
            bool exponent_negative = false;
            if (i < clean.size() && (clean[i] == '+' || clean[i] == '-')) {
                exponent_negative = clean[i++] == '-';
            }
            for (; i < clean.size() && std::isdigit(static_cast<unsigned char>(clean[i])); ++i) {
                exponent = std::min(exponent * 10 + (clean[i] - '0'), 32767LL);
            }
            exponent = exponent_negative ? -exponent : exponent;
        }
        const std::size_t leading_zeros = digits.find_first_not_of('0');
        if (leading_zeros == std::string::npos) {
            return {0, 0};
        }
        std::string significant = digits.substr(leading_zeros, 18);
        significant.resize(18, '0');
        const long long e =
            std::clamp(exponent + digits_before_point - static_cast<long long>(leading_zeros) - 18,
                       -346LL, 314LL);
        long double x = static_cast<long double>(std::stoull(significant));
        // One multiplication per non-zero octal digit of |e|, least significant first.
        long long m = e < 0 ? -e : e;
        for (long long place = 1; m != 0; place *= 8, m /= 8) {
            if (m % 8 != 0) {
                const auto power = static_cast<std::size_t>((m % 8) * place);
                x *= e < 0 ? down_[power] : up_[power];
            }
        }
        if (x >= overflow_bound_) {
            return {0, talvor::error_number::overflow};
        }
        volatile double value = static_cast<double>(x);
        const double signed_value = negative ? -value : value;
        return {std::bit_cast<std::uint64_t>(signed_value), 0};
    }

  private:
    long double up_[384];
    long double down_[384];
    long double overflow_bound_;
};

// Generated decimal texts of the kinds where reading goes wrong.
class DecimalTextGenerator {
  public:
    explicit DecimalTextGenerator(std::uint64_t seed) : random_(seed) {}

    std::string next() {
        switch (random_() % 8) {
            case 0:
                return near("17976931348623157", 308);  // the largest double, overflow_bound
            case 1:
                return near("49406564584124654", -324);  // the smallest subnormal
            case 2:
                return near("24703282292062327", -324);  // half of it
            case 3:
                return near("22250738585072013", -308);  // the smallest normal
            case 4:
            case 5:
                return halfway();
            default:
                return random_number();
        }
    }

  private:
    std::string digits(std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) {
            out += static_cast<char>('0' + random_() % 10);
        }
        return out;
    }

    // A sign sometimes, then `mantissa` with the point at `point` (npos: no point), many
    // leading zeros sometimes, the exponent `exponent` in one of its spellings, blanks
    // sometimes.
    std::string render(std::string mantissa, std::size_t point, long long exponent,
                       bool write_exponent) {
        std::string text;
        switch (random_() % 4) {
            case 0:
                text += '-';
                break;
            case 1:
                text += '+';
                break;
            default:
                break;
        }
        if (random_() % 6 == 0) {
            const std::size_t zeros = random_() % 40;
            mantissa.insert(0, zeros, '0');
            if (point != std::string::npos) {
                point += zeros;
            }
        }
        if (point != std::string::npos) {
            mantissa.insert(point, 1, '.');
        }
        text += mantissa;
        if (write_exponent) {
            const char letters[] = {'E', 'e', 'D', 'd'};
            text += letters[random_() % 4];
            if (exponent < 0 || random_() % 3 == 0) {
                text += exponent < 0 ? '-' : '+';
            }
            text += std::to_string(exponent < 0 ? -exponent : exponent);
        }
        if (random_() % 10 == 0) {
            const std::size_t at = random_() % (text.size() + 1);
            const char blanks[] = {' ', '\t', '\r', '\n'};
            text.insert(at, 1, blanks[random_() % 4]);
        }
        return text;
    }

    // Random digit counts up to 25, the point anywhere, exponents over the whole range of
    // double and beyond (saturating).
    std::string random_number() {
        const std::size_t count = 1 + random_() % 25;
        std::string mantissa = digits(count);
        std::size_t point = std::string::npos;
        switch (random_() % 3) {
            case 0:
                point = random_() % (count + 1);
                break;
            case 1:
                // Many leading zeros after the point.
                mantissa.insert(0, random_() % 120, '0');
                point = 0;
                break;
            default:
                break;
        }
        long long exponent = static_cast<long long>(random_() % 720) - 370;
        if (random_() % 20 == 0) {
            exponent = static_cast<long long>(random_() % 200'000) - 100'000;
        }
        return render(mantissa, point, exponent, random_() % 8 != 0);
    }

    // Texts close to a boundary value given by its leading digits, scaled to 10^exponent.
    std::string near(const char* leading, long long exponent) {
        std::string mantissa = leading;
        // Perturb the last of the given digits and append more, up to 25 digits in all.
        const std::size_t keep = 14 + random_() % 4;
        mantissa.resize(keep);
        mantissa += digits(random_() % (26 - keep));
        const std::size_t point = 1 + random_() % 3;
        return render(mantissa, point, exponent - static_cast<long long>(point) + 1, true);
    }

    // The exact midpoint between a random double and its successor, written with 15 to 25
    // significant digits: the double rounding through Extended decides these.
    std::string halfway() {
        double value;
        do {
            value = std::bit_cast<double>(random_() & 0x7FFF'FFFF'FFFF'FFFFu);
        } while (!std::isfinite(value) || value == DBL_MAX);
        if (random_() % 4 == 0) {
            value = std::bit_cast<double>(random_() % 0x0010'0000'0000'0000u);  // subnormal
        }
        const long double midpoint = (static_cast<long double>(value) +
                                      static_cast<long double>(std::nextafter(value, INFINITY))) /
                                     2;
        const int significant = 15 + static_cast<int>(random_() % 11);
        char text[64];
        std::snprintf(text, sizeof text, "%.*Le", significant - 1, midpoint);
        return text;
    }

    std::mt19937_64 random_;
};
#endif

TEST(ParseNumberDecimal, MatchesX87ReferenceOnGeneratedTexts) {
    TALVOR_REQUIRE_X87();
#if TALVOR_TEST_HAS_X87
    const numtext_test::X87FullPrecision precision;
    const X87Reference reference;
    DecimalTextGenerator generator(fixed_seed);
    const std::size_t cases = case_count(100'000, 10'000'000);
    std::size_t overflows = 0;
    std::size_t subnormals = 0;
    for (std::size_t i = 0; i < cases; ++i) {
        const std::string text = generator.next();
        const Outcome expected = reference.read(text);
        const Outcome actual = outcome_of(text);
        ASSERT_EQ(actual, expected) << "text \"" << text << "\": read " << describe(actual)
                                    << ", reference " << describe(expected);
        overflows += expected.error != 0 ? 1 : 0;
        const std::uint64_t exponent_field = (expected.bits >> 52) & 0x7FF;
        subnormals += expected.error == 0 && exponent_field == 0 ? 1 : 0;
    }
    // The generator must reach both ends of the range, or the comparison proves little there.
    EXPECT_GT(overflows, cases / 100);
    EXPECT_GT(subnormals, cases / 100);
#endif
}

// parse_number's fast path returns a number whose value, its significant digits times 10^k, is
// an integer below 2^53 without scaling it; the value must be that of the scaling rule: N = the
// digits padded to 18, times 10^(digits − 18 + k) through scale_pow10, rounded to a double.
// Every integer up to 10^5; random ones of 1 to 18 digits with leading zeros, signs and a type
// mark; the same digits with a point and an exponent that make k from −2 to 17; and values
// right around 2^53 for every k.
TEST(ParseNumberDecimal, ExactIntegerFastPathGivesTheValueOfTheScaling) {
    auto scaling_rule = [](std::uint64_t value, int digits, int k, bool negative) {
        std::uint64_t n = value;
        for (int d = digits; d < 18; ++d) {
            n *= 10;
        }
        const talvor::numtext::Extended x = talvor::numtext::scale_pow10(
            talvor::numtext::Extended::from_integer(static_cast<std::int64_t>(n)), digits - 18 + k);
        const double magnitude = x.to_double();
        return std::bit_cast<std::uint64_t>(negative ? -magnitude : magnitude);
    };
    auto check = [&](std::uint64_t value, int digits, int k, const std::string& text,
                     bool negative) {
        ASSERT_EQ(outcome_of(text), (Outcome{scaling_rule(value, digits, k, negative), 0})) << text;
    };
    for (std::uint64_t value = 1; value <= 100'000; ++value) {
        const std::string digits = std::to_string(value);
        check(value, static_cast<int>(digits.size()), 0, digits, false);
        check(value, static_cast<int>(digits.size()), 0, "-" + digits, true);
    }
    std::mt19937_64 random(fixed_seed);
    static constexpr const char* signs[] = {"", "+", "-"};
    static constexpr const char* marks[] = {"", "#", "!", " ", "X"};
    // The digits of `value` with a point after `point` of them (none past the end) and an
    // exponent making the value value × 10^k, then a random mark.
    auto written = [&](std::uint64_t value, std::size_t point, int k, std::size_t sign) {
        std::string digits = std::to_string(value);
        const auto after_point = static_cast<int>(digits.size() - std::min(point, digits.size()));
        if (point < digits.size()) {
            digits.insert(point, 1, '.');
        }
        std::string text = signs[sign] + std::string(random() % 4, '0') + digits;
        if (after_point != 0 || k != 0 || random() % 2 == 0) {
            text += (random() % 2 == 0 ? "E" : "d") + std::to_string(k + after_point);
        }
        return text + marks[random() % 5];
    };
    const std::size_t cases = case_count(100'000, 10'000'000);
    for (std::size_t i = 0; i < cases; ++i) {
        const int digits = 1 + static_cast<int>(random() % 18);
        std::string text(1, static_cast<char>('1' + random() % 9));
        for (int d = 1; d < digits; ++d) {
            text += static_cast<char>('0' + random() % 10);
        }
        const std::uint64_t value = std::stoull(text);
        const std::size_t sign = random() % 3;
        if (i % 2 == 0) {
            text = signs[sign] + std::string(random() % 4, '0') + text + marks[random() % 5];
            check(value, digits, 0, text, sign == 2);
        } else {
            const int k = static_cast<int>(random() % 20) - 2;
            const std::size_t point = random() % (static_cast<std::size_t>(digits) + 2);
            check(value, digits, k, written(value, point, k, sign), sign == 2);
        }
    }
    // ⌈2^53 / 10^k⌉ is the first value whose k-th power of ten is 2^53 or more.
    constexpr std::uint64_t two_to_53 = std::uint64_t{1} << 53;
    std::uint64_t power = 1;
    for (int k = 0; k <= 16; ++k, power *= 10) {
        const std::uint64_t bound = (two_to_53 + power - 1) / power;
        for (std::uint64_t value = bound > 3 ? bound - 3 : 1; value <= bound + 3; ++value) {
            const auto digits = static_cast<int>(std::to_string(value).size());
            const std::size_t point = random() % (static_cast<std::size_t>(digits) + 2);
            const std::size_t sign = random() % 3;
            check(value, digits, k, written(value, point, k, sign), sign == 2);
        }
    }
}

// A plain number (sign, digits with at most one point, an exponent letter with sign and digits,
// nothing after it) is read by a fast path of its own; the same text with "#" or a blank after
// it is not plain and goes through the general reader, and both marks change nothing. The two
// must agree on every such text: every text of up to four characters over the plain alphabet,
// and random ones on both sides of each limit of the fast path (18 significant and 19
// mantissa digits, four exponent digits, texts of 7 and 8 characters) with values from
// overflow to zero.
// The texts over the alphabet of the plain numbers, of one to four characters.
std::vector<std::string> short_plain_alphabet_texts() {
    const std::string_view alphabet = "0123456789.+-EeDd";
    std::vector<std::string> all;
    std::vector<std::string> texts = {""};
    for (int length = 1; length <= 4; ++length) {
        std::vector<std::string> longer;
        for (const std::string& text : texts) {
            for (const char c : alphabet) {
                longer.push_back(text + c);
                all.push_back(longer.back());
            }
        }
        texts = std::move(longer);
    }
    return all;
}

// A plain number on both sides of each limit of the fast path: an optional sign, leading zeros
// sometimes, then 0 to 21 significant digits split by the point anywhere, and often an exponent
// letter, an optional sign and 1 to 6 digits.
std::string plain_number_text(std::mt19937_64& random) {
    auto digits = [&random](std::size_t count, bool leading_nonzero) {
        std::string run;
        for (std::size_t i = 0; i < count; ++i) {
            const auto low = i == 0 && leading_nonzero ? 1u : 0u;
            run += static_cast<char>('0' + low + random() % (10 - low));
        }
        return run;
    };
    static constexpr const char* signs[] = {"", "", "-", "+"};
    static constexpr char letters[] = {'E', 'e', 'D', 'd'};
    // Leading zeros, then 0 to 21 significant digits, split by the point anywhere.
    std::string mantissa =
        std::string(random() % 4 == 0 ? random() % 6 : 0, '0') + digits(random() % 22, true);
    if (random() % 3 != 0) {
        mantissa.insert(random() % (mantissa.size() + 1), 1, '.');
    }
    std::string text = signs[random() % 4] + mantissa;
    if (random() % 3 != 0) {
        text += letters[random() % 4];
        text += signs[random() % 4];
        // 1 to 6 digits, sometimes with leading zeros; up to 400 reaches both ends of the range
        // of a double.
        const std::size_t exponent_digits = random() % 8 == 0 ? random() % 7 : 0;
        text +=
            exponent_digits > 0 ? digits(exponent_digits, false) : std::to_string(random() % 401);
    }
    return text;
}

TEST(ParseNumberDecimal, PlainNumberFastPathReadsAsTheGeneralReader) {
    auto check = [](const std::string& text, const char* suffix) {
        ASSERT_EQ(outcome_of(text), outcome_of(text + suffix)) << "text \"" << text << "\"";
    };
    for (const std::string& text : short_plain_alphabet_texts()) {
        check(text, text.size() % 2 == 0 ? "#" : " ");
    }
    std::mt19937_64 random(fixed_seed);
    const std::size_t cases = case_count(100'000, 10'000'000);
    for (std::size_t i = 0; i < cases; ++i) {
        check(plain_number_text(random), i % 2 == 0 ? "#" : " ");
    }
}

// Every text is read within its own bytes: each one is placed right before a page that may not
// be read, so a read past its end stops the test. The alphabet holds every character that
// means something to the reader.
// Every character that means something to the reader, and two that end every form.
constexpr std::string_view reader_alphabet = "0123456789.+-EeDdHhOoAaFfGg&%#! \t\r\n,\x80";

// A text of 0 to 300 characters of reader_alphabet.
std::string arbitrary_text(std::mt19937_64& random) {
    std::string text(random() % 301, ' ');
    for (char& c : text) {
        c = reader_alphabet[random() % reader_alphabet.size()];
    }
    return text;
}

TEST(ParseNumberBounds, NeverReadsPastTheText) {
    const talvor_test::GuardPage pages;
    ASSERT_TRUE(pages.ok());
    char* const guard = pages.guard();

    const std::string_view alphabet = reader_alphabet;
    auto read_at_page_end = [&](std::string_view text) {
        char* const start = guard - text.size();
        std::memcpy(start, text.data(), text.size());
        (void)outcome_of(std::string_view(start, text.size()));
    };
    // Every text of up to three characters.
    read_at_page_end("");
    for (const char a : alphabet) {
        read_at_page_end(std::string(1, a));
        for (const char b : alphabet) {
            read_at_page_end(std::string{a, b});
            for (const char c : alphabet) {
                read_at_page_end(std::string{a, b, c});
            }
        }
    }
    // Random texts up to 300 characters.
    std::mt19937_64 random(fixed_seed);
    const std::size_t cases = case_count(100'000, 10'000'000);
    for (std::size_t i = 0; i < cases; ++i) {
        read_at_page_end(arbitrary_text(random));
    }
}

// A number that runs to the end of the 255-character window, and a tail of characters that
// would change its reading if they were read.
struct WindowedText {
    std::string whole;
    std::string tail;
};

WindowedText windowed_text(std::mt19937_64& random) {
    const std::string_view tail_alphabet = "0123456789%&#!E.";
    std::string prefix;
    std::string number(255, '0');
    if (random() % 3 == 0) {
        // A base form: zeros, then a few digits at the end of the window.
        prefix = random() % 2 == 0 ? "&H" : "&O";
        for (std::size_t j = 250; j < number.size(); ++j) {
            number[j] = static_cast<char>('0' + random() % 8);
        }
    } else {
        // Decimal: leading white space before the window, then digits and blanks, a point
        // somewhere, and sometimes an exponent letter near the end of the window.
        prefix = std::string(random() % 300, random() % 2 == 0 ? ' ' : '\t');
        for (std::size_t j = 1; j < number.size(); ++j) {
            const auto pick = random() % 10;
            number[j] = pick == 0 ? ' ' : pick == 1 ? '\r' : static_cast<char>('0' + pick);
        }
        number[0] = random() % 2 == 0 ? '-' : '1';
        if (random() % 2 == 0) {
            number[random() % 255] = '.';
        }
        if (random() % 2 == 0) {
            number[250 + random() % 5] = 'E';
        }
    }
    std::string tail(1 + random() % 5, '0');
    for (char& c : tail) {
        c = tail_alphabet[random() % tail_alphabet.size()];
    }
    return {prefix + number, tail};
}

// Nothing after the 255-character window counts: a long text reads as its first 255
// characters after the leading white space (or after the prefix of a base form). The numbers
// generated run to the end of the window, so that any character read beyond it would change
// the outcome.
TEST(ParseNumberBounds, ReadsNothingBeyondTheWindow) {
    std::mt19937_64 random(fixed_seed);
    const std::size_t cases = case_count(20'000, 2'000'000);
    for (std::size_t i = 0; i < cases; ++i) {
        const auto [whole, tail] = windowed_text(random);
        const Outcome windowed = outcome_of(whole);
        ASSERT_EQ(outcome_of(whole + tail), windowed) << whole << " + " << tail;
    }
}

// ---- parse_number_prefix ----

// What parse_number_prefix gives for a text: the Outcome, and the length when it reads.
struct PrefixOutcome {
    Outcome outcome;
    std::size_t length = 0;
    friend bool operator==(const PrefixOutcome&, const PrefixOutcome&) = default;
};

PrefixOutcome prefix_outcome_of(std::string_view text) {
    try {
        const talvor::numtext::ParsedNumber parsed = talvor::numtext::parse_number_prefix(text);
        return {{std::bit_cast<std::uint64_t>(parsed.value), 0}, parsed.length};
    } catch (const talvor::RunError& error) {
        return {{0, error.code()}, 0};
    }
}

std::string describe(const PrefixOutcome& prefix) {
    return describe(prefix.outcome) + ", length " + std::to_string(prefix.length);
}

// What holds for every text by the reading rules:
//   - the value, or the error, is parse_number's, bit for bit;
//   - the length lies within the text;
//   - the bytes taken, read alone, give the same value and are taken whole. The reader decides
//     nothing by what lies beyond the number but its type mark, which it takes, and the 16-bit
//     reading of a base form, which only a following "&" (a mark) changes; and the plain-number
//     fast path, which only a whole text takes, reads as the general reader;
//   - an "X" put after the text changes nothing: it continues no form (no digit in any base,
//     no sign, point, exponent letter, white space or type mark), so the reader stops at it as
//     it stops at the end of the text. A reader that took the whole text regardless would take
//     the "X" too.
::testing::AssertionResult prefix_follows_the_rules(std::string_view text) {
    const PrefixOutcome prefix = prefix_outcome_of(text);
    const Outcome whole = outcome_of(text);
    if (prefix.outcome != whole) {
        return ::testing::AssertionFailure()
               << "text \"" << text << "\": prefix read " << describe(prefix) << ", parse_number "
               << describe(whole);
    }
    if (prefix.length > text.size()) {
        return ::testing::AssertionFailure() << "text \"" << text << "\": length " << prefix.length
                                             << " past its " << text.size() << " bytes";
    }
    if (prefix.outcome.error == 0) {
        const PrefixOutcome taken = prefix_outcome_of(text.substr(0, prefix.length));
        if (taken != prefix) {
            return ::testing::AssertionFailure()
                   << "text \"" << text << "\": read " << describe(prefix)
                   << ", its bytes taken read " << describe(taken);
        }
    }
    const PrefixOutcome with_x = prefix_outcome_of(std::string(text) + "X");
    if (with_x != prefix) {
        return ::testing::AssertionFailure() << "text \"" << text << "\": read " << describe(prefix)
                                             << ", with \"X\" after it " << describe(with_x);
    }
    return ::testing::AssertionSuccess();
}

// The rules above on the texts of the tests of parse_number: every text of up to three
// characters of the reader's alphabet and of up to four of the plain numbers' alphabet, and
// random arbitrary, plain, windowed and (with the x87 unit) decimal texts.
TEST(ParseNumberPrefix, FollowsTheReadingRulesOnGeneratedTexts) {
    ASSERT_TRUE(prefix_follows_the_rules(""));
    for (const char a : reader_alphabet) {
        ASSERT_TRUE(prefix_follows_the_rules(std::string(1, a)));
        for (const char b : reader_alphabet) {
            ASSERT_TRUE(prefix_follows_the_rules(std::string{a, b}));
            for (const char c : reader_alphabet) {
                ASSERT_TRUE(prefix_follows_the_rules(std::string{a, b, c}));
            }
        }
    }
    for (const std::string& text : short_plain_alphabet_texts()) {
        ASSERT_TRUE(prefix_follows_the_rules(text));
    }
    std::mt19937_64 random(fixed_seed);
    const std::size_t cases = case_count(50'000, 5'000'000);
    for (std::size_t i = 0; i < cases; ++i) {
        ASSERT_TRUE(prefix_follows_the_rules(arbitrary_text(random)));
        ASSERT_TRUE(prefix_follows_the_rules(plain_number_text(random)));
        const auto [whole, tail] = windowed_text(random);
        ASSERT_TRUE(prefix_follows_the_rules(whole));
        ASSERT_TRUE(prefix_follows_the_rules(whole + tail));
    }
#if TALVOR_TEST_HAS_X87
    DecimalTextGenerator generator(fixed_seed);
    for (std::size_t i = 0; i < cases; ++i) {
        ASSERT_TRUE(prefix_follows_the_rules(generator.next()));
    }
#endif
}

// Texts whose every byte is part of the number, so that the length is known without the
// reader: a plain number (sign, digits, point, exponent letter, exponent sign and digits), the
// generated decimal texts (the same with one blank, tab, CR or LF somewhere, which the decimal
// form skips; all shorter than the window). After them, a tail that continues no form adds
// nothing, and one of blanks and a type mark adds itself: the decimal form takes the white
// space it skips and the mark.
TEST(ParseNumberPrefix, TakesAWholeNumberAndNothingThatCannotContinueIt) {
    struct Tail {
        const char* text;
        std::size_t taken;
    };
    const Tail tails[] = {
        {"", 0},  {"X", 0},  {",5", 0},      {"\x80", 0}, {"G", 0},  {"/1", 0},
        {"$", 0}, {" X", 1}, {"\r\n\tX", 3}, {"#", 1},    {"!5", 1}, {" \t!", 3},
    };
    auto check = [&tails](const std::string& number) {
        const Outcome expected = outcome_of(number);
        for (const Tail& tail : tails) {
            const std::string text = number + tail.text;
            const PrefixOutcome prefix = prefix_outcome_of(text);
            ASSERT_EQ(prefix.outcome, expected) << "text \"" << text << "\"";
            if (expected.error == 0) {
                ASSERT_EQ(prefix.length, number.size() + tail.taken) << "text \"" << text << "\"";
            }
        }
    };
    std::mt19937_64 random(fixed_seed);
    const std::size_t cases = case_count(50'000, 5'000'000);
    for (std::size_t i = 0; i < cases; ++i) {
        check(plain_number_text(random));
    }
#if TALVOR_TEST_HAS_X87
    DecimalTextGenerator generator(fixed_seed);
    for (std::size_t i = 0; i < cases; ++i) {
        check(generator.next());
    }
#endif
}

}  // namespace
