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

#include "error/error_rows.hpp"

namespace talvor {

// The error numbers that the services of this program raise, one for each row of
// error/error_rows.hpp: those of the number library are declared in <talvor/error.hpp>, the
// run time's own here.
namespace error_number {
#define TALVOR_ERROR_NUMBER(number, name, text) inline constexpr ErrorCode name = number;
TALVOR_RUN_TIME_ONLY_ERRORS(TALVOR_ERROR_NUMBER)
#undef TALVOR_ERROR_NUMBER
}  // namespace error_number

// A library row's name is its public name.
#define TALVOR_PUBLIC_NAME_CHECK(number, name, text)                 \
    static_assert((number) == error_number::name, "the row " #name   \
                                                  " is named as in " \
                                                  "<talvor/error.hpp>");
TALVOR_LIBRARY_ERRORS(TALVOR_PUBLIC_NAME_CHECK)
#undef TALVOR_PUBLIC_NAME_CHECK

// Raises error `number`. Never returns. Inline, so that the exception starts in the frame of the
// service that raises it: one frame fewer for the unwinder to step through on every error.
[[noreturn]] inline void raise_error(ErrorCode number) {
    throw RunError(number);
}

}  // namespace talvor

// The project's own code raises and catches RunError, and RunError's vtable (error.cpp) must
// carry its type information for every caller: the build turns exceptions and type information
// on where a parent's flags turn them off (the top CMakeLists.txt). Flags that reach the
// compiler by another way end the build here, not in a throw further on. (At the end of the
// file, so that it moves no line of the code above in the debug information.)
#if !defined(__cpp_exceptions) || !defined(__cpp_rtti)
#error "TALVOR's libraries are compiled with exceptions and type information (-fexceptions -frtti)"
#endif
