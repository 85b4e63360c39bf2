// parse_number on the cases that define it: every notation, the white space, the window, the
// type marks and both errors.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <talvor/numtext.hpp>
#include "error/error.hpp"

namespace {

using talvor::ErrorCode;
namespace error_number = talvor::error_number;

// A text and what reading it must give: a double (bit for bit, so −0 differs from +0) or an
// error number.
struct ParseCase {
    std::string text;
    double value = 0.0;
    ErrorCode error = 0;
};

ParseCase reads(std::string text, double value) {
    return {std::move(text), value, 0};
}
ParseCase fails(std::string text, ErrorCode error) {
    return {std::move(text), 0.0, error};
}

std::string shown(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out.size() > 60 ? out.substr(0, 40) + "...(" + std::to_string(out.size()) + ")" : out;
}

// The decimal digits of a number of `count` digits (at least 21) that is 1 modulo 2^64, and so
// modulo 2^32 too: a 1, zeros, and the last 20 digits chosen to make up the remainder.
std::string digits_congruent_to_one(std::size_t count) {
    std::string digits = "1" + std::string(count - 1, '0');
    // The remainder of the leading digits (the number with its last 20 digits zero) modulo
    // 2^64, in unsigned arithmetic, which wraps modulo 2^64.
    std::uint64_t remainder = 0;
    for (std::size_t i = 0; i < count - 20; ++i) {
        remainder = remainder * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    }
    for (int i = 0; i < 20; ++i) {
        remainder *= 10;
    }
    // The last 20 digits: 1 - remainder modulo 2^64, below 10^20.
    std::uint64_t tail = 1 - remainder;
    for (std::size_t i = count; i-- > count - 20;) {
        digits[i] = static_cast<char>('0' + tail % 10);
        tail /= 10;
    }
    return digits;
}

std::vector<ParseCase> parse_cases() {
    const double smallest_subnormal = std::bit_cast<double>(std::uint64_t{1});
    const std::string three_hundred_zeros(300, '0');
    return {
        // Empty text, blanks, stray characters.
        reads("", 0.0),
        reads("   ", 0.0),
        reads(" \t\n", 0.0),
        reads("123", 123.0),
        reads("1 000 000", 1e6),
        reads("1 000", 1000.0),
        reads("  - 1 . 5 E + 2  ", -150.0),
        reads("\t-\t1\t.\t5\tE\t+\t2\t", -150.0),
        reads("1,000", 1.0),
        reads("1.2.3", 1.2),
        reads(".5", 0.5),
        reads("5.", 5.0),
        reads("000123", 123.0),
        reads("0.00123", 0.00123),
        reads("1E3", 1000.0),
        reads("1e3", 1000.0),
        reads("1D3", 1000.0),
        reads("1d3", 1000.0),
        reads("1E-3", 0.001),
        reads("1E", 1.0),
        reads("1E+", 1.0),
        reads("1E-", 1.0),
        reads("1EX", 1.0),
        reads("5E5E5", 500000.0),
        reads("1+2", 1.0),
        reads("1-2", 1.0),
        reads("E5", 0.0),
        reads("ABC", 0.0),
        reads("FF", 0.0),
        reads("1F", 1.0),
        // The "h" suffix is the converter's: to the reader it is a letter that ends the number.
        reads("FFh", 0.0),
        reads("1Fh", 1.0),
        reads(".", 0.0),
        reads("+-5", 0.0),
        reads("--5", 0.0),
        reads("+5", 5.0),
        reads("-0", 0.0),
        reads("-0.0E5", 0.0),
        reads("-000", 0.0),
        // CR is white space inside the decimal form only.
        reads("\r-5", -5.0),
        reads("\r5", 5.0),
        reads(" \r \r5", 5.0),
        reads("1\r2", 12.0),
        fails("\r&HFF", error_number::type_mismatch),
        // Blanks among the exponent's digits.
        reads("1E 1 0", 1e10),
        reads("1E - 5", 1e-5),
        reads("1 E5", 1e5),
        // Rounding and dropped digits.
        reads("9007199254740993", 9007199254740992.0),
        reads("9007199254740995", 9007199254740996.0),
        reads("1.0000000000000001111", 1.0),
        // A mantissa of exactly 10^18, read whole: 19 digits with the point or the exponent
        // moving them back.
        reads("1.000000000000000000", 1.0),
        reads("1000000000000000000E-10", 100000000.0),
        reads("0.1", 0.1),
        reads("1.7976931348623158E308", DBL_MAX),
        reads("-1.7976931348623158E308", -DBL_MAX),
        fails("1.7976931348623159E308", error_number::overflow),
        // The last 18-digit mantissa below overflow_bound, the first above, and digits after
        // the 18th that do not push it over.
        reads("1.79769313486231580E308", DBL_MAX),
        fails("1.79769313486231581E308", error_number::overflow),
        reads("1.797693134862315809999E308", DBL_MAX),
        fails("1E309", error_number::overflow),
        fails("-1E309", error_number::overflow),
        fails("1E99999", error_number::overflow),
        reads("4.9E-324", smallest_subnormal),
        reads("2.4703282292062328E-324", smallest_subnormal),
        reads("2.4703282292062327E-324", 0.0),
        reads("2.2250738585072014E-308", DBL_MIN),
        reads("-1E-400", -0.0),
        reads("-2E-324", -0.0),
        reads("1E-32752", 0.0),
        reads("1E-99999", 0.0),
        reads("-1E-99999", -0.0),
        reads("0E99999", 0.0),
        // Exponents beyond 32 and 64 bits, and one of 200 digits, each congruent to 1 modulo
        // 2^32 and 2^64: they saturate, where an exponent kept in a machine word would wrap
        // to 1 and read 10.
        fails("1E4294967297", error_number::overflow),
        fails("1E18446744073709551617", error_number::overflow),
        fails("1E" + digits_congruent_to_one(200), error_number::overflow),
        reads("1E-4294967297", 0.0),
        reads("1E-18446744073709551617", 0.0),
        reads("1E-" + digits_congruent_to_one(200), 0.0),
        // The 255-character window, counted from the first character of the number proper.
        reads("1" + three_hundred_zeros, 1e254),
        reads("   1" + three_hundred_zeros, 1e254),
        reads("0." + std::string(252, '0') + "1", 1e-253),
        reads("0." + std::string(253, '0') + "1", 0.0),
        reads("1.5" + std::string(252, ' ') + "%", 1.5),
        fails("1.5" + std::string(251, ' ') + "%", error_number::type_mismatch),
        reads("&H" + std::string(253, '0') + "FF", 255.0),
        reads("&H" + std::string(254, '0') + "FF", 15.0),
        reads("1E" + std::string(252, ' ') + "5", 1e5),
        reads("1E" + std::string(253, ' ') + "5", 1.0),
        // Hexadecimal.
        reads("&HFF", 255.0),
        reads("&hff", 255.0),
        reads("&Hfa", 250.0),
        reads("&H+FF", 255.0),
        reads("&H-FF", -255.0),
        reads("&H7FFF", 32767.0),
        reads("&H8000", -32768.0),
        reads("&HFFFF", -1.0),
        reads("&H0000FFFF", -1.0),
        reads("&HFFFF&", 65535.0),
        reads("&H10000", 65536.0),
        reads("&H7FFFFFFF", 2147483647.0),
        reads("&H80000000", -2147483648.0),
        reads("&HFFFFFFFF", -1.0),
        reads("&H-1", -1.0),
        reads("&H-FFFF", -65535.0),
        reads("&H-FFFFFFFF", 1.0),
        reads("&H-80000001", 2147483647.0),
        reads("&HF F", 15.0),
        reads("&H", 0.0),
        reads("&H FF", 0.0),
        reads("&HG", 0.0),
        reads("&H-", 0.0),
        reads("&H00000000000000001", 1.0),
        fails("&H&", error_number::type_mismatch),
        // Octal.
        reads("&O17", 15.0),
        reads("&o17", 15.0),
        reads("&17", 15.0),
        reads("&O177777", -1.0),
        reads("&", 0.0),
        reads("&O", 0.0),
        reads("&O8", 0.0),
        reads("&O78", 7.0),
        reads("&-7", -7.0),
        reads(" &HFF", 255.0),
        reads("\t&HFF", 255.0),
        reads("\n&HFF", 255.0),
        // Magnitudes beyond 32 bits: the digit that carries past them is the last one read,
        // and the magnitude of the digits read is the value.
        reads("&H123456789", 4886718345.0),
        reads("&H-123456789", -4886718345.0),
        reads("&H100000000", 4294967296.0),
        reads("&H1000000005", 4294967296.0),
        reads("&HFFFFFFFFF", 68719476735.0),
        reads("&O40000000000", 4294967296.0),
        reads("&O37777777777", -1.0),
        reads("&H123456789#", 4886718345.0),
        fails("&H123456789&", error_number::type_mismatch),
        fails("&H123456789%", error_number::type_mismatch),
        reads("&H1234567890&", 4886718345.0),
        // A sign before "&" is decimal: no digits, then the mark "&".
        fails("-&HFF", error_number::type_mismatch),
        fails("+&HFF", error_number::type_mismatch),
        // Type marks.
        reads("123%", 123.0),
        reads("123 %", 123.0),
        reads("32767%", 32767.0),
        reads("-32768%", -32768.0),
        fails("32768%", error_number::type_mismatch),
        fails("40000%", error_number::type_mismatch),
        reads("40000&", 40000.0),
        reads("2147483647&", 2147483647.0),
        reads("-2147483648&", -2147483648.0),
        fails("2147483648&", error_number::type_mismatch),
        fails("-2147483649&", error_number::type_mismatch),
        fails("12345678901&", error_number::type_mismatch),
        reads("000000000000000000002147483647&", 2147483647.0),
        reads("-0%", 0.0),
        reads("1.5#", 1.5),
        reads("1.5!", 1.5),
        reads("0.1!", 0.1),
        fails("1.5%", error_number::type_mismatch),
        fails("1.5&", error_number::type_mismatch),
        fails("1.0%", error_number::type_mismatch),
        fails("5.%", error_number::type_mismatch),
        fails("1E2%", error_number::type_mismatch),
        fails("1E%", error_number::type_mismatch),
        fails("%", error_number::type_mismatch),
        fails("&&", error_number::type_mismatch),
        fails("&H%", error_number::type_mismatch),
        fails("..%", error_number::type_mismatch),
        reads("1..%", 1.0),
        reads("#", 0.0),
        reads("!", 0.0),
        reads("12%34", 12.0),
        reads("&HFFFF%", -1.0),
        reads("&H8000%", -32768.0),
        reads("&H8000&", 32768.0),
        reads("&H-8000%", -32768.0),
        fails("&H-8001%", error_number::type_mismatch),
        reads("&H-80000000&", -2147483648.0),
        fails("&H80000000&", error_number::type_mismatch),
        fails("&H10000%", error_number::type_mismatch),
        fails("&HFFFFFFFF&", error_number::type_mismatch),
        reads("&O177777%", -1.0),
        fails("1E999%", error_number::type_mismatch),
        fails("1E999#", error_number::overflow),
        // Characters that end the number: NUL, and bytes above 127.
        reads(std::string("1\0"
                          "5",
                          3),
              1.0),
        reads("7\xA0"
              "5",
              7.0),
        reads("&H1\xC6", 1.0),
    };
}

void expect_reading(const ParseCase& c) {
    SCOPED_TRACE("text \"" + shown(c.text) + "\"");
    std::optional<double> value;
    ErrorCode error = 0;
    try {
        value = talvor::numtext::parse_number(c.text);
    } catch (const talvor::RunError& raised) {
        error = raised.code();
    }
    if (c.error != 0) {
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(value.has_value());
    } else {
        ASSERT_EQ(error, 0) << "unexpected error";
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(c.value))
            << "read " << *value << ", expected " << c.value;
    }
}

TEST(ParseNumber, ReadsEveryCaseOfTheTable) {
    for (const ParseCase& c : parse_cases()) {
        expect_reading(c);
    }
}

// The reader rounds on its own Extended type and builds each double from its bits, so the
// floating-point unit's rounding mode must change no reading (the table holds values that are
// rounded, 9007199254740993 and 0.1 among them, and ones at the ends of the range).
TEST(ParseNumber, IgnoresTheRoundingMode) {
    const int saved = std::fegetround();
    const std::vector<ParseCase> cases = parse_cases();
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        SCOPED_TRACE("rounding mode " + std::to_string(mode));
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const ParseCase& c : cases) {
            expect_reading(c);
        }
    }
    std::fesetround(saved);
}

// parse_number_prefix's result, or the number of the error it raised (0 when it raised none).
struct PrefixReading {
    std::optional<talvor::numtext::ParsedNumber> parsed;
    ErrorCode error = 0;
};
PrefixReading read_prefix(std::string_view text) {
    PrefixReading reading;
    try {
        reading.parsed = talvor::numtext::parse_number_prefix(text);
    } catch (const talvor::RunError& raised) {
        reading.error = raised.code();
    }
    return reading;
}

// parse_number_prefix on every case of the table: the value or the error of parse_number, and
// a length within the text whose bytes read alone as the same value.
TEST(ParseNumberPrefix, ReadsEveryCaseOfTheTableAsParseNumber) {
    for (const ParseCase& c : parse_cases()) {
        SCOPED_TRACE("text \"" + shown(c.text) + "\"");
        const auto [parsed, error] = read_prefix(c.text);
        if (c.error != 0) {
            EXPECT_EQ(error, c.error);
            EXPECT_FALSE(parsed.has_value());
            continue;
        }
        ASSERT_EQ(error, 0) << "unexpected error";
        EXPECT_EQ(std::bit_cast<std::uint64_t>(parsed->value),
                  std::bit_cast<std::uint64_t>(c.value))
            << "read " << parsed->value << ", expected " << c.value;
        ASSERT_LE(parsed->length, c.text.size());
        const double taken = talvor::numtext::parse_number(c.text.substr(0, parsed->length));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(taken), std::bit_cast<std::uint64_t>(c.value))
            << "the " << parsed->length << " bytes taken read " << taken;
    }
}

// A text, the value and the length that parse_number_prefix gives for it, or its error.
struct PrefixCase {
    std::string text;
    double value = 0.0;
    std::size_t length = 0;
    ErrorCode error = 0;
};

PrefixCase takes(std::string text, double value, std::size_t length) {
    return {std::move(text), value, length, 0};
}
PrefixCase raises(std::string text, ErrorCode error) {
    return {std::move(text), 0.0, 0, error};
}

TEST(ParseNumberPrefix, TakesTheBytesOfTheNumber) {
    const std::string three_hundred_zeros(300, '0');
    const PrefixCase cases[] = {
        takes("", 0.0, 0),
        // "a" begins no form: no white space, sign, digit, point, exponent letter or mark.
        takes("abc", 0.0, 0),
        takes("123", 123.0, 3),
        takes("-1.5E-3", -0.0015, 7),
        // The letter ends the number: the "h" suffix is no part of the reader's rules.
        takes("FFh", 0.0, 0),
        takes("1Fh", 1.0, 1),
        // White space before the number is taken, also when no number follows.
        takes("   ", 0.0, 3),
        takes(" \t\n7", 7.0, 4),
        // CR is no white space before the number, but the decimal form skips it.
        takes("\r5", 5.0, 2),
        // The decimal form skips blanks inside the number and after it: a following digit
        // would continue the number ("1 2" is 12).
        takes("12 ", 12.0, 3),
        takes("1 2", 12.0, 3),
        takes("12 x", 12.0, 3),
        takes("1\r\n", 1.0, 3),
        takes(" 1 000x", 1000.0, 6),
        takes("  - 1 . 5 E + 2  ", -150.0, 17),
        // An exponent letter without digits is read, with the exponent 0.
        takes("1E", 1.0, 2),
        takes("1E+", 1.0, 3),
        takes("1EX", 1.0, 2),
        // The second "E" is no exponent digit, and there is one exponent only.
        takes("5E5E5", 500000.0, 3),
        // A number without digits: the sign, the point and the exponent are read all the same.
        takes("-", 0.0, 1),
        takes("+-5", 0.0, 1),
        takes(".", 0.0, 1),
        takes("E5", 0.0, 2),
        // A second point ends the mantissa; it is taken only when no digit came before it.
        takes("1.2.3", 1.2, 3),
        takes("1..x", 1.0, 2),
        takes("..x", 0.0, 2),
        takes("1,000", 1.0, 1),
        // The type mark is part of the number, also after blanks.
        takes("1.5#", 1.5, 4),
        takes("1.5!", 1.5, 4),
        takes("12 %", 12.0, 4),
        takes("12%34", 12.0, 3),
        takes("40000&", 40000.0, 6),
        // A sign with a value too small for a double: -0.
        takes("-1E-400", -0.0, 7),
        // NUL ends the number like any other character that continues nothing.
        takes(std::string("1\0"
                          "5",
                          3),
              1.0, 1),
        // A base form's prefix is taken with or without digits; nothing is skipped in it.
        takes("&H", 0.0, 2),
        takes("&", 0.0, 1),
        takes("&HG", 0.0, 2),
        takes("&H FF", 0.0, 2),
        takes("&HFF ", 255.0, 4),
        takes("&O78", 7.0, 3),
        takes("&17", 15.0, 3),
        takes("&H-FF", -255.0, 5),
        takes("&HFFFF", -1.0, 6),
        takes("&HFFFF&", 65535.0, 7),
        takes("&HFFFF%", -1.0, 7),
        // Past 32 bits the digits end right after the one that carries the magnitude past
        // them: "9" makes 0x123456789, so a further digit is not taken, and a mark right after
        // it is.
        takes("&H123456789", 4886718345.0, 11),
        takes("&H1234567890", 4886718345.0, 11),
        takes("&H123456789#", 4886718345.0, 12),
        takes("&H1234567890&", 4886718345.0, 11),
        takes("&O40000000000", 4294967296.0, 13),
        // The window: 255 characters from the number's first, and a mark beyond it is not
        // seen.
        takes("1" + three_hundred_zeros, 1e254, 255),
        takes("   1" + three_hundred_zeros, 1e254, 258),
        takes("&H" + std::string(253, '0') + "FF", 255.0, 257),
        takes("&H" + std::string(254, '0') + "FF", 15.0, 257),
        takes("1.5" + std::string(251, ' ') + "#", 1.5, 255),
        takes("1.5" + std::string(252, ' ') + "%", 1.5, 255),
        takes("1E" + std::string(253, ' ') + "5", 1.0, 255),
        // The errors of parse_number.
        raises("1E400", error_number::overflow),
        raises("40000%", error_number::type_mismatch),
        raises("1.5&", error_number::type_mismatch),
        // A sign before "&" makes a decimal number without digits, then the mark "&".
        raises("-&HFF", error_number::type_mismatch),
        raises("&H123456789%", error_number::type_mismatch),
        // The mark is checked before Overflow.
        raises("1E999%", error_number::type_mismatch),
        raises("1.5" + std::string(251, ' ') + "%", error_number::type_mismatch),
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE("text \"" + shown(c.text) + "\"");
        const auto [parsed, error] = read_prefix(c.text);
        if (c.error != 0) {
            EXPECT_EQ(error, c.error);
            EXPECT_FALSE(parsed.has_value());
            continue;
        }
        ASSERT_EQ(error, 0) << "unexpected error";
        EXPECT_EQ(std::bit_cast<std::uint64_t>(parsed->value),
                  std::bit_cast<std::uint64_t>(c.value))
            << "read " << parsed->value << ", expected " << c.value;
        EXPECT_EQ(parsed->length, c.length);
    }
}

// The decimal-to-hexadecimal direction shows the Long that the value read rounds to: a text and
// that Long, or nothing for Overflow.
struct RoundCase {
    std::string text;
    std::optional<std::int32_t> long_value;
};

TEST(ParseNumber, DecimalTextsRoundToTheLongOfTheValueRead) {
    const RoundCase cases[] = {
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"0.5", 0},
        {"2147483647.4", 2147483647},
        {"2147483647.5", std::nullopt},
        {"-2147483648.5", -2147483647 - 1},
        // The value read is 8203.5 exactly, which rounds to the even 8204 (hexadecimal 200C).
        // The text lies just below the midpoint 8203.5 − 2^−40 between 8203.5 and the double
        // below it, so a reader that rounds correctly gives that double, 8203.4999999999982,
        // and 8203 (200B). The 18 digits times 10^−14 in Extended arithmetic land on the
        // midpoint or above it, and the midpoint goes to the even 8203.5: only the reader of
        // these rules gives 8204.
        {"8203.49999999999909", 8204},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        std::optional<std::int32_t> rounded;
        ErrorCode error = 0;
        try {
            rounded = talvor::numtext::round_to_long(talvor::numtext::parse_number(c.text));
        } catch (const talvor::RunError& raised) {
            error = raised.code();
        }
        EXPECT_EQ(rounded, c.long_value);
        EXPECT_EQ(error, c.long_value ? 0 : error_number::overflow);
    }
}

// The error reaches a caller outside a program run as the run time's exception, with its
// number and its message text.
TEST(ParseNumber, RaisesErrorsAsRunErrors) {
    try {
        talvor::numtext::parse_number("1E400");
        FAIL() << "no error raised";
    } catch (const talvor::RunError& error) {
        EXPECT_EQ(error.code(), error_number::overflow);
        EXPECT_STREQ(error.what(), "Overflow");
    }
    try {
        talvor::numtext::parse_number("40000%");
        FAIL() << "no error raised";
    } catch (const talvor::RunError& error) {
        EXPECT_EQ(error.code(), error_number::type_mismatch);
        EXPECT_STREQ(error.what(), "Type mismatch");
    }
}

}  // namespace
