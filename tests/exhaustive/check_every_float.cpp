// Every finite binary32 value, as a double, through format_decimal and its text back through
// parse_number, against references written here:
//
// - format, bit for bit: the rule of <talvor/numtext.hpp> on the x87 unit's long double (a
//   64-bit significand, every product rounded to nearest, ties to even): the exact decimal
//   exponent D, the scaling by the stored powers of ten (each read by the C library's strtold)
//   one product per non-zero octal digit of |D|, the correction by the stored tenth at or above
//   the threshold T = 1 - 922 x 2^-64, the bias 922 x 2^-64 and the truncation to sixteen
//   digits, then the layout;
// - format against exact rounding: the same bias and truncation on the exact value of |x|
//   (tests/numtext/exact_decimal_reference.hpp, big integers). A text that differs from it must
//   belong to a value within the bound below of a dividing line of the truncation;
// - parse, bit for bit: the reading rule on the x87 unit (18 significant digits, the stored
//   powers one product per non-zero octal digit of the exponent, one rounding to double);
// - parse against exact rounding: a double that is not the one nearest to the text's exact
//   value must come from a text within the bound below of the midpoint between two doubles.
//
// Where long double is not the x87 format (LDBL_MANT_DIG != 64: aarch64, s390x, armhf, MSVC),
// the two x87 comparisons are left out and the two exact checks run on every value.
//
// The bound. Let u = 2^-64. A rounding to nearest with a 64-bit significand has a relative
// error below u, and each stored power is the nearest long double to its power, so within u
// (relative) of it; those up to 10^24 are exact. format_decimal's scaled value is
// y = |x| x P1 x P2 x ... (at most three stored powers, one per non-zero octal digit of |D|),
// each product rounded: with n the count of inexact factors among those (a stored power that is
// not exact, and every product), y = (|x| / 10^D)(1 + eta) with |eta| <= (1 + u)^n - 1,
// n u + n^2 u^2, which is n u within 10^-17 of a unit for n <= 8. The correction multiplies by
// the stored tenth, 0.1 + 0.2 x 2^-67 (0.25 u relative), with one more rounding: 1.25 u more.
// The digits are floor(V) with V = (y + 922 x 2^-64) x 10^16, computed exactly on the
// rounded y, so the library's V and the exact one differ by |eta| y x 10^16 < |eta| V. Two
// different sixteen digits therefore need an integer between the two, and the exact V lies
// within |eta| V of it: within n units of u (relative) of a dividing line, n + 1.25 when the
// exact value takes the correction (when only the library's value does, the dividing line
// crossed is the one at 10^16, of the uncorrected V: n units). For a binary32 value |D| <= 45
// has at most two octal digits, so n <= 4; for any double n <= 6.
//
// The same bound holds for parse_number: the text's 18-digit integer N is exact, the scaled
// value N x 10^E carries at most n units of error for the n inexact factors of its scaling,
// and its rounding to a double can differ from the exact value's only when a midpoint between
// two doubles lies between them, within n u (relative) of the exact value.
//
// The whole domain, 4,278,190,080 values, runs with TALVOR_LONG_RUN=1, in parallel over
// TALVOR_THREADS threads (the machine's cores when unset). There an x87 build sends to the
// big-integer reference only the values whose x87 scaled value lies within 16 u of a dividing
// line, of T or of a midpoint (about one in ninety): any other keeps the exactly rounded text
// and double, since the rounding errors stay within the bound above, 4 u. By default a stride
// runs (about 10^5 values: every power of two, the values around every power of ten, the
// smallest, the largest and the subnormal values, and every 48,611th bit pattern), every
// value through the big-integer references as well, and checks that the filter of the long run
// lets through every value whose x87 result differs from the exact one. TALVOR_CASE_STRIDE=n
// (2 to 100) takes every nth of the stride's patterns, for the builds under an emulator.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <talvor/numtext.hpp>
#include "tests/exhaustive/failures.hpp"
#include "tests/numtext/exact_decimal_reference.hpp"
#include "tests/numtext/test_support.hpp"

namespace {

using numtext_test::BigInteger;
using talvor::numtext::format_decimal;
using talvor::numtext::parse_number;
using talvor::numtext::testing::approximate_ratio;
using talvor::numtext::testing::at_least_power_of_ten;
using talvor::numtext::testing::divide;
using talvor::numtext::testing::exact_binary;
using talvor::numtext::testing::exact_decimal;
using talvor::numtext::testing::ExactBinary;
using talvor::numtext::testing::ExactDecimal;
using talvor::numtext::testing::layout_text;
using talvor::numtext::testing::scaled_magnitude;

// The count of finite binary32 patterns: all 2^32 but the 2^24 with an exponent field of 255.
constexpr std::uint64_t finite_float_count = 0xFF00'0000u;
constexpr std::uint32_t float_infinity_bits = 0x7F80'0000u;

// The i-th finite binary32 pattern, i < finite_float_count: the positive ones, then the
// negative ones.
std::uint32_t finite_float_pattern(std::uint64_t i) {
    const auto half = std::uint64_t{float_infinity_bits};
    return static_cast<std::uint32_t>(i < half ? i : (i - half) | 0x8000'0000u);
}

double double_of(std::uint32_t float_bits) {
    return static_cast<double>(std::bit_cast<float>(float_bits));
}

// ---------------------------------------------------------------------------------------------
// The decimal exponent: D with 10^(D - 1) <= |x| < 10^D, from the smallest positive binary32
// pattern at or above each power of ten, found by exact comparison.

constexpr int lowest_power = -46;  // 10^-46 lies below the smallest subnormal binary32 value
constexpr int highest_power = 39;  // 10^39 lies above the largest one

class DecimalExponents {
  public:
    DecimalExponents() {
        for (int n = lowest_power; n <= highest_power; ++n) {
            // The smallest pattern in [1, infinity] at or above 10^n (infinity when none is).
            std::uint32_t low = 1;
            std::uint32_t high = float_infinity_bits;
            while (low < high) {
                const std::uint32_t middle = low + (high - low) / 2;
                if (at_least_power_of_ten(exact_binary(double_of(middle)), n)) {
                    high = middle;
                } else {
                    low = middle + 1;
                }
            }
            thresholds_.push_back(low);
        }
    }

    // Precondition: the magnitude's pattern is finite and not zero.
    int of(std::uint32_t magnitude_bits) const {
        const auto at_or_below =
            std::upper_bound(thresholds_.begin(), thresholds_.end(), magnitude_bits) -
            thresholds_.begin();
        return lowest_power + static_cast<int>(at_or_below);
    }

    // The smallest pattern at or above each power of ten, in order.
    const std::vector<std::uint32_t>& thresholds() const { return thresholds_; }

  private:
    std::vector<std::uint32_t> thresholds_;
};

// The count of inexact factors of a scaling by 10^k (see the top of the file): one product per
// non-zero octal digit of |k|, and one more for its stored power unless that is 10^1 to 10^24.
int inexact_factors(int k) {
    int count = 0;
    const int m = k < 0 ? -k : k;
    for (int group = 0; group < 3; ++group) {
        const int power = ((m >> (3 * group)) & (group == 2 ? 0xFF : 7)) << (3 * group);
        if (power != 0) {
            count += (k > 0 && power <= 24) ? 1 : 2;
        }
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// The references on the x87 unit.

#if TALVOR_TEST_HAS_X87
// The x87 precision control at 64-bit significands, rounding to nearest, while it lives: a
// thread starts with its own control word.
using numtext_test::X87FullPrecision;

constexpr long double unit = 0x1p-64L;

struct X87Digits {
    std::uint64_t digits;  // the sixteen digits
    int exponent;          // p
    bool corrected;        // the scaled value reached T
    long double distance;  // of V from the nearest integer and of y from T, units of u
};

// 64 x 64 -> 128 bits in 32-bit halves, so that it builds on 32-bit x86 too.
struct Words {
    std::uint64_t high;
    std::uint64_t low;
};

Words multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xFFFF'FFFFu;
    const std::uint64_t a1 = a >> 32;
    const std::uint64_t b0 = b & 0xFFFF'FFFFu;
    const std::uint64_t b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFF'FFFFu) + (p10 & 0xFFFF'FFFFu);
    return {a1 * b1 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
            (middle << 32) | (p00 & 0xFFFF'FFFFu)};
}

class X87Reference {
  public:
    X87Reference() {
        for (int group = 0; group < 3; ++group) {
            for (int digit = 1; digit < 8; ++digit) {
                const std::string power = std::to_string(digit << (3 * group));
                up_[group][digit] = std::strtold(("1e" + power).c_str(), nullptr);
                down_[group][digit] = std::strtold(("1e-" + power).c_str(), nullptr);
            }
        }
        tenth_ = std::strtold("0.1", nullptr);
        threshold_ = std::ldexp(static_cast<long double>(0xFFFF'FFFF'FFFF'FC66u), -64);
        overflow_bound_ = std::ldexp(static_cast<long double>(0xFFFF'FFFF'FFFF'FC00u), 1023 - 63);
    }

    // x times 10^k, one rounded product per non-zero octal digit of |k|, least significant
    // first.
    long double scale(long double x, int k) const {
        int m = k < 0 ? -k : k;
        for (int group = 0; m != 0; ++group, m /= 8) {
            if (m % 8 != 0) {
                x *= k < 0 ? down_[group][m % 8] : up_[group][m % 8];
            }
        }
        return x;
    }

    // The digits of format_decimal's rule for |x| (finite, not zero) with decimal exponent d.
    X87Digits format(double magnitude, int d) const {
        long double y = scale(static_cast<long double>(magnitude), -d);
        const long double from_threshold = std::fabs(y - threshold_) / y / unit;
        bool corrected = false;
        if (y >= threshold_) {
            y *= tenth_;
            ++d;
            corrected = true;
        }
        // y = s x 2^-(64 + t) with 0 <= t <= 3; V = (s + 922 x 2^t) x 10^16 / 2^(64 + t), the
        // numerator of 65 bits at most, so its 65th bit is kept apart.
        int binary_exponent = 0;
        const long double fraction = std::frexp(y, &binary_exponent);
        const auto s = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        const int t = -binary_exponent;
        const std::uint64_t bias = std::uint64_t{922} << t;
        const std::uint64_t numerator_low = s + bias;
        const std::uint64_t numerator_high = numerator_low < s ? 1 : 0;
        constexpr std::uint64_t ten_to_the_16 = 10'000'000'000'000'000u;
        // numerator x 10^16 = top:high:low words.
        const Words product = multiply(numerator_low, ten_to_the_16);
        const std::uint64_t top = numerator_high * ten_to_the_16;  // below 2^54
        const std::uint64_t high = product.high + top;             // no carry: V < 10^16
        // floor(V): the words shifted right by 64 + t.
        const std::uint64_t digits = high >> t;
        const std::uint64_t kept_mask = (std::uint64_t{1} << t) - 1;
        // The part below the integer, as a fraction of one: (high's low t bits):low / 2^(64+t).
        const long double below = std::ldexp(static_cast<long double>(high & kept_mask), -t) +
                                  std::ldexp(static_cast<long double>(product.low), -64 - t);
        const long double to_line = std::min(below, 1 - below);
        const long double line_distance = to_line / static_cast<long double>(digits) / unit;
        return {digits, d, corrected, std::min(line_distance, from_threshold)};
    }

    // parse_number's rule for a text of 1 to 16 significant digits: the digits as an integer
    // padded to 18, times 10^e18, rounded to a double; the scaled value for the filter.
    double parse(std::uint64_t significant, int count, int exponent18, bool negative,
                 long double& scaled) const {
        long double x = static_cast<long double>(significant);
        for (int i = count; i < 18; ++i) {
            x *= 10;  // exact: the 18-digit integer lies below 2^63
        }
        x = scale(x, std::clamp(exponent18, -346, 314));
        scaled = x;
        if (x >= overflow_bound_) {
            return negative ? -HUGE_VAL : HUGE_VAL;
        }
        volatile double value = static_cast<double>(x);
        return negative ? -value : value;
    }

    // How far x lies from the nearest midpoint between two doubles, in units of u (relative):
    // the eleven bits that the rounding to a double drops, against one half of them.
    static long double midpoint_distance(long double x) {
        int binary_exponent = 0;
        const long double fraction = std::frexp(std::fabs(x), &binary_exponent);
        const auto s = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        const auto dropped = static_cast<long double>(s & 0x7FF);
        return std::fabs(dropped - 1024) / std::ldexp(static_cast<long double>(s), -64);
    }

  private:
    long double up_[3][8] = {};
    long double down_[3][8] = {};
    long double tenth_ = 0;
    long double threshold_ = 0;
    long double overflow_bound_ = 0;
};

// The filter of the long run: a value this far or farther from a line (units of u) keeps the
// exactly rounded result through the x87 reference's rounding errors (at most 4 units).
constexpr long double filter_distance = 16;
#endif

// ---------------------------------------------------------------------------------------------
// Reading format_decimal's texts: a sign position, digits with at most one point, and
// optionally "D", a sign and the exponent's digits.

struct TextNumber {
    bool negative = false;
    std::uint64_t significant = 0;  // the digits after the leading zeros, as an integer
    int count = 0;                  // how many
    int exponent = 0;               // the value is significant x 10^exponent
    bool well_formed = false;
};

TextNumber read_text(std::string_view text) {
    TextNumber number;
    if (text.empty() || (text[0] != ' ' && text[0] != '-')) {
        return number;
    }
    number.negative = text[0] == '-';
    std::size_t i = 1;
    int after_point = 0;
    bool point = false;
    bool any_digit = false;
    for (; i < text.size() && ((text[i] >= '0' && text[i] <= '9') || (text[i] == '.' && !point));
         ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        any_digit = true;
        after_point += point ? 1 : 0;
        if (number.count > 0 || text[i] != '0') {
            if (++number.count > 17) {
                return number;
            }
            number.significant = number.significant * 10 + static_cast<unsigned>(text[i] - '0');
        }
    }
    int written_exponent = 0;
    if (i < text.size() && text[i] == 'D') {
        if (i + 2 >= text.size() || (text[i + 1] != '+' && text[i + 1] != '-')) {
            return number;
        }
        for (std::size_t j = i + 2; j < text.size(); ++j) {
            if (text[j] < '0' || text[j] > '9') {
                return number;
            }
            written_exponent = written_exponent * 10 + (text[j] - '0');
        }
        written_exponent = text[i + 1] == '-' ? -written_exponent : written_exponent;
        i = text.size();
    }
    if (i != text.size() || !any_digit) {
        return number;
    }
    // Each digit after the point lowers the exponent of the last one by one; the trailing
    // zeros before the point of "1200" are digits of the integer, kept in `significant`.
    number.exponent = written_exponent - after_point;
    number.well_formed = true;
    return number;
}

// ---------------------------------------------------------------------------------------------
// parse_number against the exactly rounded double of the text.

// Whether the text's value T = significant x 10^exponent is at, above (+1) or below (-1) the
// binary value b, and |T - b| / b in units of u.
struct Comparison {
    int order;
    double distance;
};

Comparison compare_text(const TextNumber& number, ExactBinary b) {
    // b x 10^-exponent = num / den, against significant: significant x den against num.
    const auto ratio = scaled_magnitude(b, -number.exponent);
    const BigInteger text_side = BigInteger(number.significant) * ratio.denominator;
    const int order = compare(text_side, ratio.numerator);
    const BigInteger difference =
        order >= 0 ? text_side - ratio.numerator : ratio.numerator - text_side;
    return {order, std::ldexp(approximate_ratio(difference, ratio.numerator), 64)};
}

struct ExactParse {
    bool nearest;     // the double is the one nearest to the text's value (ties to even)
    double distance;  // otherwise: of the text's value from the midpoint passed, units of u
};

// Precondition: the text has a non-zero digit and `got` is finite and not zero.
ExactParse exact_parse_check(const TextNumber& number, double got) {
    const ExactBinary b = exact_binary(got);
    // The midpoints to the neighbours, as significand x 2^exponent with one bit more; at the
    // bottom of a binade (and above the subnormals) the lower neighbour is half as far.
    const bool binade_bottom = b.significand == (std::uint64_t{1} << 52) && b.exponent > -1074;
    const ExactBinary upper{2 * b.significand + 1, b.exponent - 1};
    const ExactBinary lower = binade_bottom ? ExactBinary{4 * b.significand - 1, b.exponent - 2}
                                            : ExactBinary{2 * b.significand - 1, b.exponent - 1};
    const bool even = b.significand % 2 == 0;
    const Comparison above = compare_text(number, upper);
    if (above.order > 0 || (above.order == 0 && !even)) {
        return {false, above.distance};
    }
    const Comparison below = compare_text(number, lower);
    if (below.order < 0 || (below.order == 0 && !even)) {
        return {false, below.distance};
    }
    return {true, 0};
}

// Whether |x| x 10^(16 - p) is an integer and a half: the 17th significant digit an exact 5 with
// nothing after it, which the bias, 0.00018 of a unit short of a half, leaves that close below
// a dividing line.
bool exact_half_in_17th_digit(double x, int p) {
    const auto ratio = scaled_magnitude(exact_binary(x), 16 - p);
    const auto twice = divide(ratio.numerator.shifted_left(1), ratio.denominator);
    return twice.remainder == BigInteger(0) && twice.quotient % 2 == 1;
}

// ---------------------------------------------------------------------------------------------
// The tally of a run.

struct Tally {
    std::uint64_t checked = 0;
    std::uint64_t exactly_checked = 0;  // values taken through the big-integer references
    std::uint64_t format_not_nearest = 0;
    std::uint64_t format_halves = 0;  // of those, values with an exact half in the 17th digit
    double format_largest_distance = 0;
    std::uint64_t parse_not_nearest = 0;
    double parse_largest_distance = 0;
    std::string example;  // the first text that differs from the exact digits

    void add(const Tally& other) {
        checked += other.checked;
        exactly_checked += other.exactly_checked;
        format_not_nearest += other.format_not_nearest;
        format_halves += other.format_halves;
        format_largest_distance = std::max(format_largest_distance, other.format_largest_distance);
        parse_not_nearest += other.parse_not_nearest;
        parse_largest_distance = std::max(parse_largest_distance, other.parse_largest_distance);
        if (example.empty()) {
            example = other.example;
        }
    }
};

exhaustive::Failures failures;

std::string describe(std::uint32_t float_bits) {
    char text[80];
    std::snprintf(text, sizeof text, "binary32 0x%08lx (%.9g)",
                  static_cast<unsigned long>(float_bits), double_of(float_bits));
    return text;
}

std::string describe_double(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%a)", value, value);
    return text;
}

// A bound of n units of u, with room for the rounding of the distance's own computation in
// doubles (a few units of 2^-52 of it).
bool within(double distance, double units) {
    return distance <= units * (1 + 1e-9);
}

class Checker {
  public:
    Checker(const DecimalExponents& exponents, bool exact_for_every_value)
        : exponents_(exponents), exact_for_every_value_(exact_for_every_value) {}

    void check(std::uint32_t float_bits, Tally& tally) const {
        ++tally.checked;
        const double value = double_of(float_bits);
        char buffer[talvor::numtext::format_decimal_max];
        const std::string_view text(buffer, format_decimal(value, buffer));
        const std::uint32_t magnitude_bits = float_bits & 0x7FFF'FFFFu;
        const bool negative = (float_bits & 0x8000'0000u) != 0;

        if (magnitude_bits == 0) {
            if (text != " 0") {
                failures.add(describe(float_bits) + ": \"" + std::string(text) + "\"");
            }
        } else {
            check_format(float_bits, value, std::fabs(value), negative, text, tally);
        }
        check_parse(float_bits, text, tally);
    }

  private:
    void check_format(std::uint32_t float_bits, double value, double magnitude, bool negative,
                      std::string_view text, Tally& tally) const {
        const int d = exponents_.of(float_bits & 0x7FFF'FFFFu);
        bool exact_needed = exact_for_every_value_;
#if TALVOR_TEST_HAS_X87
        const X87Digits x87 = x87_.format(magnitude, d);
        const std::string x87_text = layout_text(negative, x87.digits, x87.exponent);
        if (text != x87_text) {
            failures.add(describe(float_bits) + ": \"" + std::string(text) + "\", the x87 rule \"" +
                         x87_text + "\"");
        }
        const bool filtered_out = !x87.corrected && x87.distance >= filter_distance;
        exact_needed = exact_needed || !filtered_out;
#else
        static_cast<void>(magnitude);
#endif
        if (!exact_needed) {
            return;
        }
        ++tally.exactly_checked;
        const ExactDecimal exact = exact_decimal(value);
        const std::string exact_text = layout_text(negative, exact.digits, exact.exponent);
#if TALVOR_TEST_HAS_X87
        if (filtered_out && x87_text != exact_text) {
            failures.add(describe(float_bits) + ": the long run's filter passes it (" +
                         std::to_string(static_cast<double>(x87.distance)) +
                         " units), yet the x87 rule gives \"" + x87_text + "\", exact \"" +
                         exact_text + "\"");
        }
#endif
        if (text == exact_text) {
            return;
        }
        // The bound at the top of the file: n units, n + 1.25 when the exact value takes the
        // correction.
        const double bound = inexact_factors(-d) + (exact.exponent == d + 1 ? 1.25 : 0.0);
        if (!within(exact.line_distance, bound)) {
            failures.add(describe(float_bits) + ": \"" + std::string(text) + "\", exact \"" +
                         exact_text + "\", " + std::to_string(exact.line_distance) +
                         " units of 2^-64 from a dividing line, beyond the bound " +
                         std::to_string(bound));
            return;
        }
        ++tally.format_not_nearest;
        tally.format_halves += exact_half_in_17th_digit(value, exact.exponent) ? 1 : 0;
        tally.format_largest_distance =
            std::max(tally.format_largest_distance, exact.line_distance);
        if (tally.example.empty()) {
            tally.example = describe(float_bits) + " gives \"" + std::string(text) +
                            "\", exactly rounded \"" + exact_text + "\"";
        }
    }

    void check_parse(std::uint32_t float_bits, std::string_view text, Tally& tally) const {
        double got = 0;
        try {
            got = parse_number(text);
        } catch (const talvor::RunError& error) {
            failures.add(describe(float_bits) + ": parse_number(\"" + std::string(text) +
                         "\") raises error " + std::to_string(error.code()));
            return;
        }
        const TextNumber number = read_text(text);
        if (!number.well_formed) {
            failures.add(describe(float_bits) + ": \"" + std::string(text) +
                         "\" is not a text of format_decimal's shape");
            return;
        }
        if (number.count == 0) {
            if (std::bit_cast<std::uint64_t>(got) != 0) {
                failures.add("parse_number(\"" + std::string(text) + "\") gives " +
                             describe_double(got));
            }
            return;
        }
        // N padded to 18 digits, so its exponent is that of the last digit less the padding.
        const int exponent18 = number.exponent - (18 - number.count);
        bool exact_needed = exact_for_every_value_;
#if TALVOR_TEST_HAS_X87
        long double scaled = 0;
        const double expected =
            x87_.parse(number.significant, number.count, exponent18, number.negative, scaled);
        if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(expected)) {
            failures.add("parse_number(\"" + std::string(text) + "\") gives " +
                         describe_double(got) + ", the x87 rule " + describe_double(expected));
        }
        const bool filtered_out = X87Reference::midpoint_distance(scaled) >= filter_distance;
        exact_needed = exact_needed || !filtered_out;
#endif
        if (!exact_needed) {
            return;
        }
        if (!std::isfinite(got) || got == 0) {
            failures.add("parse_number(\"" + std::string(text) + "\") gives " +
                         describe_double(got));
            return;
        }
        const ExactParse exact = exact_parse_check(number, got);
#if TALVOR_TEST_HAS_X87
        if (filtered_out && !exact.nearest) {
            failures.add("parse_number(\"" + std::string(text) +
                         "\"): the long run's filter passes it, yet the x87 rule's double is "
                         "not the nearest");
        }
#endif
        if (exact.nearest) {
            return;
        }
        const double bound = inexact_factors(exponent18);
        if (!within(exact.distance, bound)) {
            failures.add(
                "parse_number(\"" + std::string(text) + "\") gives " + describe_double(got) +
                ", not the nearest double, " + std::to_string(exact.distance) +
                " units of 2^-64 from a midpoint, beyond the bound " + std::to_string(bound));
            return;
        }
        ++tally.parse_not_nearest;
        tally.parse_largest_distance = std::max(tally.parse_largest_distance, exact.distance);
    }

    const DecimalExponents& exponents_;
    bool exact_for_every_value_;
#if TALVOR_TEST_HAS_X87
    X87Reference x87_;
#endif
};

// ---------------------------------------------------------------------------------------------
// The run.

bool long_run() {
    const char* value = std::getenv("TALVOR_LONG_RUN");
    return value != nullptr && std::string_view(value) == "1";
}

long setting(const char* name, long low, long high, long otherwise) {
    const char* value = std::getenv(name);
    const long n = value != nullptr ? std::strtol(value, nullptr, 10) : otherwise;
    return n >= low && n <= high ? n : otherwise;
}

unsigned thread_count() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(setting("TALVOR_THREADS", 1, 1024, static_cast<long>(cores)));
}

// The patterns of the default run, positive; check() takes each with both signs.
std::vector<std::uint32_t> stride_patterns(const DecimalExponents& exponents,
                                           std::uint64_t stride) {
    std::vector<std::uint32_t> patterns;
    const auto add_around = [&](std::uint32_t centre, std::uint32_t reach) {
        for (std::uint64_t p = centre >= reach ? centre - reach : 0;
             p <= std::uint64_t{centre} + reach && p < float_infinity_bits; ++p) {
            patterns.push_back(static_cast<std::uint32_t>(p));
        }
    };
    // Every power of two, normal and subnormal, and its neighbours.
    for (std::uint32_t exponent = 1; exponent < 255; ++exponent) {
        add_around(exponent << 23, 2);
    }
    for (int bit = 0; bit < 23; ++bit) {
        add_around(std::uint32_t{1} << bit, 2);
    }
    // Around every power of ten: the patterns next to the smallest one at or above it.
    for (const std::uint32_t threshold : exponents.thresholds()) {
        add_around(threshold, 64);
    }
    // The smallest and largest values, the first subnormals and a stride over them.
    add_around(0, 1000);
    add_around(float_infinity_bits - 1, 1000);
    for (std::uint64_t p = 0; p < 0x80'0000u; p += 997 * stride) {
        patterns.push_back(static_cast<std::uint32_t>(p));
    }
    // And a stride over the whole range.
    for (std::uint64_t p = 0; p < float_infinity_bits; p += 48'611 * stride) {
        patterns.push_back(static_cast<std::uint32_t>(p));
    }
    std::sort(patterns.begin(), patterns.end());
    patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
    return patterns;
}

// Runs check(i, tally) for i in [0, count) on `threads` threads, in blocks; returns the sum of
// the threads' tallies.
template <typename Check>
Tally in_parallel(std::uint64_t count, unsigned threads, const Check& check) {
    constexpr std::uint64_t block = 1 << 16;
    std::atomic<std::uint64_t> next{0};
    std::mutex mutex;
    Tally total;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
#if TALVOR_TEST_HAS_X87
            const X87FullPrecision precision;
#endif
            Tally tally;
            for (;;) {
                const std::uint64_t start = next.fetch_add(block);
                if (start >= count) {
                    break;
                }
                const std::uint64_t end = std::min(count, start + block);
                for (std::uint64_t i = start; i < end; ++i) {
                    check(i, tally);
                }
            }
            const std::lock_guard<std::mutex> lock(mutex);
            total.add(tally);
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return total;
}

}  // namespace

int main() {
#if TALVOR_TEST_HAS_X87
    const X87FullPrecision precision;
#endif
    const auto start = std::chrono::steady_clock::now();
    const unsigned threads = thread_count();
    const DecimalExponents exponents;
    Tally tally;
    if (long_run()) {
        const Checker checker(exponents, !TALVOR_TEST_HAS_X87);
        tally = in_parallel(finite_float_count, threads, [&](std::uint64_t i, Tally& t) {
            checker.check(finite_float_pattern(i), t);
        });
    } else {
        const Checker checker(exponents, true);
        const std::vector<std::uint32_t> patterns = stride_patterns(
            exponents, static_cast<std::uint64_t>(setting("TALVOR_CASE_STRIDE", 2, 100, 1)));
        tally = in_parallel(patterns.size(), threads, [&](std::uint64_t i, Tally& t) {
            checker.check(patterns[i], t);
            checker.check(patterns[i] | 0x8000'0000u, t);
        });
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "%llu binary32 values checked in %.1f s on %u threads (%s), %llu of them "
        "through the big-integer references: %llu failures\n",
        static_cast<unsigned long long>(tally.checked), seconds, threads,
        TALVOR_TEST_HAS_X87 ? "with the x87 references" : "without the x87 references",
        static_cast<unsigned long long>(tally.exactly_checked),
        static_cast<unsigned long long>(failures.count()));
    std::printf(
        "format_decimal: %llu texts differ from the exactly rounded digits (%llu of them exact "
        "halves in the 17th digit), the farthest %.3f units of 2^-64 from a dividing line\n",
        static_cast<unsigned long long>(tally.format_not_nearest),
        static_cast<unsigned long long>(tally.format_halves), tally.format_largest_distance);
    if (!tally.example.empty()) {
        std::printf("  for example %s\n", tally.example.c_str());
    }
    std::printf(
        "parse_number: %llu doubles differ from the exactly rounded ones, the farthest "
        "text %.3f units of 2^-64 from a midpoint\n",
        static_cast<unsigned long long>(tally.parse_not_nearest), tally.parse_largest_distance);
    return failures.count() == 0 ? 0 : 1;
}
