// The decimal exponent of a double, found exactly (internal to the number library;
// exposed here for format_decimal and for the test that checks it at every power of ten).
#pragma once

namespace talvor::numtext {

// D with 10^(D − 1) <= |value| < 10^D, decided by exact comparison with the powers of ten, so
// that every build gives the same D for every double. Precondition: value is finite and not
// zero; its sign plays no part.
int decimal_exponent(double value) noexcept;

}  // namespace talvor::numtext
