// The general path of format_decimal (internal to the number library; exposed here for
// format_decimal and for the test that compares its shortcut for integers with it).
#pragma once

#include <cstddef>

namespace talvor::numtext {

// format_decimal's text of `value` by scaling: the decimal exponent, the scaling by a power of
// ten with its one correction, the sixteen digits and the layout. format_decimal takes this
// path for every value but zero, the non-finite ones and the integers below 10^16, whose
// digits its fast path writes directly (they are the same text). Precondition: value is finite
// and not zero; `buffer` holds format_decimal_max bytes.
std::size_t format_decimal_scaled(double value, char* buffer) noexcept;

}  // namespace talvor::numtext
