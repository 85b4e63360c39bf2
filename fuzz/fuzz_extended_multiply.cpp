// Extended multiplication against the x87 unit's own, at full precision and rounding to nearest:
// for two canonical normal operands, both must give the same sign, exponent and significand. The
// first difference is a finding.
//
// Extended's multiplication is written without branches, so coverage alone cannot tell one
// rounding case from another, and random significands almost never come near the cases that
// matter: a product exactly halfway between two 64-bit significands, one unit beside halfway,
// one that carries out to the next power of two. So the input is shaped, and the target sorts
// each product into its case with a branch of its own (`note_case`), which coverage does see:
// libFuzzer keeps an input that reaches a new case and mutates from it.
//
// An input is 22 bytes (a shorter one is padded with zeros), 11 for each operand:
//   byte 0      the shape: bits 0-5 give w − 1, the count of leading significand bits kept
//               from the input (1 to 64); bit 6 fills the 64 − w bits below them with ones
//               instead of zeros; bit 7 puts the exponent next to an extreme of the range
//   bytes 1-2   the sign (top bit) and the exponent
//   bytes 3-10  the significand, whose top bit is set to make it canonical
// Two short significands (w_a + w_b near 65) give exact products, ties and their neighbours;
// ones below the kept bits give products just below a power of two or a halfway point.
//
// Extended keeps its exponent in an int, with no 15-bit limit, so a product beyond the x87
// unit's normal range (operand exponents next to the extremes) is checked against the x87
// product of the same significands at exponent 0, its exponent then moved by the operands'.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <talvor/numtext.hpp>
#include "fuzz/finding.hpp"
#include "numtext/extended.hpp"
#include "tests/numtext/test_support.hpp"

#if !TALVOR_TEST_HAS_X87
#error "this target needs the x87 double-extended long double of x86 as its reference"
#endif

namespace {

using talvor::numtext::Extended;

// The exponents of normal x87 values.
constexpr int min_exponent = -16382;
constexpr int max_exponent = 16383;

constexpr std::size_t operand_size = 11;
constexpr std::size_t input_size = 2 * operand_size;

constexpr std::uint64_t leading_bit = std::uint64_t{1} << 63;

Extended operand(const std::uint8_t* bytes) {
    const std::uint8_t shape = bytes[0];
    std::uint16_t top;
    std::uint64_t significand;
    std::memcpy(&top, bytes + 1, sizeof top);
    std::memcpy(&significand, bytes + 3, sizeof significand);

    const int kept_bits = 1 + (shape & 0x3F);
    const std::uint64_t dropped = kept_bits == 64 ? 0 : ~std::uint64_t{0} >> kept_bits;
    significand = (shape & 0x40) != 0 ? significand | dropped : significand & ~dropped;

    const int field = top & 0x7FFF;
    int exponent;
    if ((shape & 0x80) != 0) {
        const int offset = field & 0xFF;
        exponent = (field & 0x4000) != 0 ? max_exponent - offset : min_exponent + offset;
    } else {
        exponent = min_exponent + field % (max_exponent - min_exponent + 1);
    }
    return Extended::from_parts((top & 0x8000) != 0, exponent, significand | leading_bit);
}

// The exact 128-bit product of two significands, from 32-bit halves: a computation of this
// target's own, apart from the one under test.
struct ExactProduct {
    std::uint64_t high;
    std::uint64_t low;
};

ExactProduct exact_product(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_low = a & 0xFFFFFFFF;
    const std::uint64_t a_high = a >> 32;
    const std::uint64_t b_low = b & 0xFFFFFFFF;
    const std::uint64_t b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t high_high = a_high * b_high;
    const std::uint64_t middle =
        (low_low >> 32) + (low_high & 0xFFFFFFFF) + (high_low & 0xFFFFFFFF);
    return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
            (middle << 32) | (low_low & 0xFFFFFFFF)};
}

// The cases of a product, each noted by a branch of its own so that coverage tells them apart.
enum class Case {
    product_of_127_bits,
    product_of_128_bits,
    exact,
    below_halfway,
    one_below_halfway,
    halfway_to_even_below,
    halfway_to_even_above,
    one_above_halfway,
    above_halfway,
    carries_to_a_power_of_two,
    beyond_the_lowest_exponent,
    beyond_the_highest_exponent,
    count
};

volatile unsigned cases_seen[static_cast<int>(Case::count)];

void note_case(Case c) {
    cases_seen[static_cast<int>(c)] = cases_seen[static_cast<int>(c)] + 1;
}

// Sorts the product by its bits below the 64 kept: the rounding case, and whether it carries.
void note_rounding_case(std::uint64_t a, std::uint64_t b) {
    ExactProduct p = exact_product(a, b);
    if ((p.high & leading_bit) == 0) {
        note_case(Case::product_of_127_bits);
        p = {(p.high << 1) | (p.low >> 63), p.low << 1};
    } else {
        note_case(Case::product_of_128_bits);
    }
    const std::uint64_t half = leading_bit;
    if (p.low == 0) {
        note_case(Case::exact);
    } else if (p.low == half - 1) {
        note_case(Case::one_below_halfway);
    } else if (p.low < half) {
        note_case(Case::below_halfway);
    } else if (p.low == half) {
        note_case((p.high & 1) == 0 ? Case::halfway_to_even_below : Case::halfway_to_even_above);
    } else if (p.low == half + 1) {
        note_case(Case::one_above_halfway);
    } else {
        note_case(Case::above_halfway);
    }
    if (p.high == ~std::uint64_t{0} && (p.low > half || (p.low == half && (p.high & 1) != 0))) {
        note_case(Case::carries_to_a_power_of_two);
    }
}

void describe(const char* name, Extended x) {
    std::fprintf(stderr, "%s: %c 0x%016llX x 2^(%d - 63)\n", name, x.negative() ? '-' : '+',
                 static_cast<unsigned long long>(x.significand()), x.exponent());
}

Extended x87_product(Extended a, Extended b) {
    const numtext_test::X87FullPrecision full_precision;
    volatile long double x = numtext_test::to_long_double(a);
    volatile long double y = numtext_test::to_long_double(b);
    const long double z = x * y;
    return numtext_test::from_long_double(z);
}

// The x87 product, for any two normal operands. The exact product lies in
// [2^(ea + eb), 2^(ea + eb + 2)); rounding can carry it up to 2^(ea + eb + 2) at most, whose
// exponent ea + eb + 2 must stay normal for the x87 unit to give it directly. Beyond that range
// the significands are multiplied at exponent 0, where the rounding is the same.
Extended reference_product(Extended a, Extended b) {
    const int exponent = a.exponent() + b.exponent();
    if (exponent >= min_exponent && exponent + 2 <= max_exponent) {
        return x87_product(a, b);
    }
    note_case(exponent < min_exponent ? Case::beyond_the_lowest_exponent
                                      : Case::beyond_the_highest_exponent);
    const Extended at_zero = x87_product(Extended::from_parts(a.negative(), 0, a.significand()),
                                         Extended::from_parts(b.negative(), 0, b.significand()));
    return Extended::from_parts(at_zero.negative(), at_zero.exponent() + exponent,
                                at_zero.significand());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > input_size) {
        return -1;  // not an input of this target: not added to the corpus
    }
    std::uint8_t bytes[input_size] = {};
    std::memcpy(bytes, data, size);
    const Extended a = operand(bytes);
    const Extended b = operand(bytes + operand_size);
    note_rounding_case(a.significand(), b.significand());

    const Extended product = a * b;
    const Extended reference = reference_product(a, b);
    if (!(product == reference)) {
        describe("a", a);
        describe("b", b);
        describe("Extended", product);
        describe("x87", reference);
        talvor_fuzz::finding("Extended multiplication differs from the x87 unit's");
    }
    return 0;
}
