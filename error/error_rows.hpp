// The run-time errors that the services of this program raise, one row each:
//
//     X(number, name, text)
//
// the error's number (1 to 255), its name in code (talvor::error_number::name) and the text
// that a report shows for it. The error numbers (error/error.hpp) and the message table
// (error/messages.cpp) are both made from these rows, so that a number has its text in the same
// row and cannot be added without one.
//
// The two errors that the number library raises have public names, so that a library user can
// compare RunError::code() with them: their numbers are written once, in <talvor/error.hpp>
// (talvor::error_number::overflow and type_mismatch), and their rows take them from there.
//
// A row is kept only while something raises its error: a service of the number library or the
// run time (raise_error), or a row of a platform layer's write-failure table.
#pragma once

#include <talvor/error.hpp>

// The number library's errors, named in <talvor/error.hpp>.
#define TALVOR_LIBRARY_ERRORS(X)                              \
    X(::talvor::error_number::overflow, overflow, "Overflow") \
    X(::talvor::error_number::type_mismatch, type_mismatch, "Type mismatch")

// The errors that only the run time raises, named in error/error.hpp.
#define TALVOR_RUN_TIME_ONLY_ERRORS(X)                   \
    X(5, illegal_function_call, "Illegal function call") \
    X(14, out_of_string_space, "Out of string space")    \
    X(24, device_timeout, "Device timeout")              \
    X(25, device_fault, "Device fault")                  \
    X(27, out_of_paper, "Out of paper")                  \
    X(57, device_io_error, "Device I/O error")           \
    X(68, device_unavailable, "Device unavailable")      \
    X(70, permission_denied, "Permission denied")        \
    X(71, disk_not_ready, "Disk not ready")              \
    X(72, disk_media_error, "Disk-media error")

// Every run-time error.
#define TALVOR_RUN_TIME_ERRORS(X) TALVOR_LIBRARY_ERRORS(X) TALVOR_RUN_TIME_ONLY_ERRORS(X)
