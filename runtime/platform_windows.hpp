// What the Windows platform layer (runtime/platform_windows.cpp) offers beyond
// runtime/platform.hpp: the tail area from the wide arguments that wmain gets.
#pragma once

#include "runtime/platform.hpp"

namespace talvor::runtime::platform {

// The tail area from UTF-16 arguments: each character in code page 437, one '?' for each that
// the code page lacks, then joined and cut as the narrow arguments are. A symbol that the
// screen draws for a byte below 32 or for 127 (☺ for 1, ⌂ for 127) is that byte, except the
// symbols of the bytes that act on the screen (the bell, tab to carriage return, the cursor
// moves), which are '?'.
TailArea make_tail_area(int argc, const wchar_t* const* argv) noexcept;

}  // namespace talvor::runtime::platform
