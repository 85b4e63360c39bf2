// What the Windows platform layer (runtime/platform_windows.cpp) offers beyond
// runtime/platform.hpp: the tail area from the wide arguments that wmain gets, and, for the
// tests of whole runs on a console in memory, its Ctrl handler and the system device's seam.
#pragma once

#include "runtime/platform.hpp"
#include "runtime/windows_console.hpp"

namespace talvor::runtime::platform {

// The tail area from UTF-16 arguments: each character in code page 437, one '?' for each that
// the code page lacks, then joined and cut as the narrow arguments are. A symbol that the
// screen draws for a byte below 32 or for 127 (☺ for 1, ⌂ for 127) is that byte, except the
// symbols of the bytes that act on the screen (the bell, tab to carriage return, the cursor
// moves), which are '?'.
TailArea make_tail_area(int argc, const wchar_t* const* argv) noexcept;

// The Ctrl handler that start_up_process installs: Ctrl-C (while input is processed),
// Ctrl-Break and closing the console put the modes back, and the default action follows.
BOOL WINAPI on_console_event(DWORD event) noexcept;

// For a test, in a process of its own that the run then ends: the system device (the one that
// start_up_process starts, the run writes through, and exit_process and the Ctrl handler put
// back) is `device`, a Windows device on a console in memory, from now on.
void use_as_system_device(windows::ConsoleDevice& device) noexcept;

}  // namespace talvor::runtime::platform
