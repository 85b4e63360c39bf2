#include <cstdint>

#include "numtext/numtext.hpp"

namespace numtext {

// The binary64 comparisons order values as numbers, which is the relation wanted: +0 and −0 are
// equal, and the rounding mode plays no part in a comparison.
DoubleComparison compare_double(double a, double b) noexcept {
    return DoubleComparison{a == b, a < b};
}

bool compare_long(std::int32_t a, std::int32_t b) noexcept {
    return a == b;
}

}  // namespace numtext
