// Run-time errors: numbered errors that are raised, never returned. The error type itself is
// public (<talvor/error.hpp>); the numbers and raise_error are the project's own, shared by the
// number library and the run time, which both sit on this one.
//
// A service that cannot deliver its result calls raise_error, which throws RunError. Inside a
// program run (runtime/program.hpp) the run frame catches it and dispatches it to the module's
// error trap or to the untrapped-error report. Called from outside a run (a library user calling
// the number functions directly), the exception simply reaches the caller: raise_error itself
// changes no state and writes nothing.
#pragma once

#include <talvor/error.hpp>

namespace talvor {

// The error numbers that the services of this program raise.
namespace error_number {
inline constexpr ErrorCode illegal_function_call = 5;
inline constexpr ErrorCode overflow = 6;
inline constexpr ErrorCode division_by_zero = 11;
inline constexpr ErrorCode type_mismatch = 13;
inline constexpr ErrorCode out_of_string_space = 14;
inline constexpr ErrorCode device_timeout = 24;
inline constexpr ErrorCode device_fault = 25;
inline constexpr ErrorCode out_of_paper = 27;
inline constexpr ErrorCode device_io_error = 57;
inline constexpr ErrorCode device_unavailable = 68;
inline constexpr ErrorCode permission_denied = 70;
inline constexpr ErrorCode disk_not_ready = 71;
inline constexpr ErrorCode disk_media_error = 72;
}  // namespace error_number

// Raises error `number`. Never returns. Inline, so that the exception starts in the frame of the
// service that raises it: one frame fewer for the unwinder to step through on every error.
[[noreturn]] inline void raise_error(ErrorCode number) {
    throw RunError(number);
}

}  // namespace talvor
