#include <cstdint>

#include <talvor/numtext.hpp>

namespace talvor::numtext {

// The binary64 comparisons order values as numbers, which is the relation wanted: +0 and −0 are
// equal, and the rounding mode plays no part in a comparison.
DoubleComparison compare_double(double a, double b) noexcept {
    return DoubleComparison{a == b, a < b};
}

LongComparison compare_long(std::int32_t a, std::int32_t b) noexcept {
    return LongComparison{a == b};
}

}  // namespace talvor::numtext
