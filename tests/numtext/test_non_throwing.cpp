// The try_ forms against the throwing forms: the same value and length bit for bit on success,
// the raised number on an error with the value and length 0, and nothing thrown either way.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <talvor/numtext.hpp>
#include "test_support.hpp"

namespace {

using talvor::ErrorCode;
using talvor::numtext::LongResult;
using talvor::numtext::NumberResult;
using talvor::numtext::PrefixResult;
using talvor::numtext::try_parse_number;
using talvor::numtext::try_parse_number_prefix;
using talvor::numtext::try_round_to_long;
namespace error_number = talvor::error_number;

static_assert(noexcept(try_parse_number(std::string_view())));
static_assert(noexcept(try_parse_number_prefix(std::string_view())));
static_assert(noexcept(try_round_to_long(0.0)));

// The throwing form's reading of a text: its value and length, or the number it raises.
struct Reading {
    std::uint64_t bits = 0;
    std::size_t length = 0;
    ErrorCode error = 0;
};

Reading thrown_reading(std::string_view text) {
    try {
        const auto parsed = talvor::numtext::parse_number_prefix(text);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(talvor::numtext::parse_number(text)),
                  std::bit_cast<std::uint64_t>(parsed.value))
            << text;
        return {std::bit_cast<std::uint64_t>(parsed.value), parsed.length, 0};
    } catch (const talvor::RunError& error) {
        return {0, 0, error.code()};
    }
}

// Both try_ readings of `text` equal the throwing forms' reading of it.
void expect_same_readings(std::string_view text) {
    const Reading expected = thrown_reading(text);
    const NumberResult number = try_parse_number(text);
    const PrefixResult prefix = try_parse_number_prefix(text);
    EXPECT_EQ(number.error, expected.error) << text;
    EXPECT_EQ(prefix.error, expected.error) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(number.value), expected.bits) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(prefix.value), expected.bits) << text;
    EXPECT_EQ(prefix.length, expected.length) << text;
}

TEST(NonThrowingForms, ReadAsTheThrowingFormsOnEveryKindOfText) {
    const std::vector<std::string> texts = {
        // Readings without an error: every form, white space, marks, the end of the number.
        "", "255", "-0", "  12 , 7", "1 000x", "1.5D+3", "1E", "abc", "&HFF", "&hffff", "&HFFFF&",
        "&O177777", "&H123456789A", "32767%", "-32768%", "-2147483648&", "1.5#", "1.5!", "1E-400",
        "4.9E-324", "1.7976931348623157E308", std::string(300, '9'),
        // Overflow: beyond the range of a double.
        "1E999", "-1D400", "1.7976931348623159E308", std::string(309, '9'),
        // Type mismatch: a mark that the number does not satisfy.
        "40000%", "1.5&", "1.0%", "2147483648&", "-&HFF", "&HFFFFFFFF%", "\r&HFF"};
    for (const std::string& text : texts) {
        expect_same_readings(text);
    }
}

TEST(NonThrowingForms, ErrorsGiveTheRaisedNumberWithValueAndLengthZero) {
    const auto [value, error] = try_parse_number("1E999");
    EXPECT_EQ(error, error_number::overflow);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), 0u);

    const auto [prefix_value, length, prefix_error] = try_parse_number_prefix("  40000%, 1");
    EXPECT_EQ(prefix_error, error_number::type_mismatch);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(prefix_value), 0u);
    EXPECT_EQ(length, 0u);

    const auto [long_value, long_error] = try_round_to_long(2147483647.5);
    EXPECT_EQ(long_error, error_number::overflow);
    EXPECT_EQ(long_value, 0);
}

TEST(NonThrowingForms, SuccessesGiveErrorZero) {
    const auto [value, length, error] = try_parse_number_prefix("12%, 7");
    EXPECT_EQ(value, 12.0);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(error, 0);
    const auto [long_value, long_error] = try_round_to_long(-2147483648.5);
    EXPECT_EQ(long_value, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(long_error, 0);
}

// Random texts of number characters, where every kind of error and every end of a number
// turns up.
TEST(NonThrowingForms, ReadAsTheThrowingFormsOnRandomTexts) {
    std::mt19937_64 random(numtext_test::fixed_seed);
    constexpr std::string_view alphabet = "0123456789+-.EeDd&HhOo%!# \t\rF9";
    const std::size_t count = numtext_test::case_count(20'000, 2'000'000);
    for (std::size_t i = 0; i < count; ++i) {
        std::string text(1 + random() % 30, ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        expect_same_readings(text);
    }
}

// round_to_long's result, or the number it raises.
LongResult thrown_rounding(double value) {
    try {
        return {talvor::numtext::round_to_long(value), 0};
    } catch (const talvor::RunError& error) {
        return {0, error.code()};
    }
}

TEST(NonThrowingForms, RoundAsTheThrowingFormOnTheEdgesOfTheRange) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,
                             -0.0,
                             2.5,
                             -3.5,
                             2147483647.4,
                             2147483647.5,
                             -2147483648.5,
                             std::nextafter(-2147483648.5, -infinity),
                             1e300,
                             -1e300,
                             infinity,
                             -infinity,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::denorm_min()};
    for (const double value : values) {
        const LongResult expected = thrown_rounding(value);
        const LongResult result = try_round_to_long(value);
        EXPECT_EQ(result.value, expected.value) << numtext_test::shown_double(value);
        EXPECT_EQ(result.error, expected.error) << numtext_test::shown_double(value);
    }
}

}  // namespace
