// Extended multiplication against the x87 unit's own, at full precision and rounding to nearest:
// for two canonical normal operands whose exact product is normal, both must give the same sign,
// exponent and significand. The first difference is a finding.
//
// An input is 20 bytes (a shorter one is padded with zeros), 10 for each operand: 2 bytes for the
// sign (top bit) and the exponent, 8 bytes for the significand, whose top bit is set to make it
// canonical.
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

// The exponents of normal x87 values.
constexpr int min_exponent = -16382;
constexpr int max_exponent = 16383;

talvor::numtext::Extended operand(const std::uint8_t* bytes) {
    std::uint16_t top;
    std::uint64_t significand;
    std::memcpy(&top, bytes, sizeof top);
    std::memcpy(&significand, bytes + sizeof top, sizeof significand);
    const int exponent = min_exponent + (top & 0x7FFF) % (max_exponent - min_exponent + 1);
    return talvor::numtext::Extended::from_parts((top & 0x8000) != 0, exponent,
                                                 significand | (std::uint64_t{1} << 63));
}

void describe(const char* name, talvor::numtext::Extended x) {
    std::fprintf(stderr, "%s: %c 0x%016llX x 2^(%d - 63)\n", name, x.negative() ? '-' : '+',
                 static_cast<unsigned long long>(x.significand()), x.exponent());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t input_size = 20;
    if (size > input_size) {
        return -1;  // not an input of this target: not added to the corpus
    }
    std::uint8_t bytes[input_size] = {};
    std::memcpy(bytes, data, size);
    const talvor::numtext::Extended a = operand(bytes);
    const talvor::numtext::Extended b = operand(bytes + input_size / 2);
    // The exact product lies in [2^(ea + eb), 2^(ea + eb + 2)); rounding can carry it up to
    // 2^(ea + eb + 2) at most, whose exponent ea + eb + 2 must stay normal as well.
    const int exponent = a.exponent() + b.exponent();
    if (exponent < min_exponent || exponent + 2 > max_exponent) {
        return -1;
    }
    const talvor::numtext::Extended product = a * b;
    talvor::numtext::Extended reference;
    {
        const numtext_test::X87FullPrecision full_precision;
        volatile long double x = numtext_test::to_long_double(a);
        volatile long double y = numtext_test::to_long_double(b);
        const long double z = x * y;
        reference = numtext_test::from_long_double(z);
    }
    if (!(product == reference)) {
        describe("a", a);
        describe("b", b);
        describe("Extended", product);
        describe("x87", reference);
        talvor_fuzz::finding("Extended multiplication differs from the x87 unit's");
    }
    return 0;
}
