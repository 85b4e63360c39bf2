// The run-time errors that the services of this program raise, one row each:
//
//     X(number, name, text)
//
// the error's number (1 to 255), its name in code (talvor::error_number::name) and the text
// that a report shows for it. The error numbers (error/error.hpp) and the message table
// (error/messages.cpp) are both made from these rows, so that a number has its text in the same
// row and cannot be added without one. The header needs nothing but the preprocessor, so that a
// public header can take the library's own numbers from it too.
//
// A row is kept only while something raises its error: a service of the number library or the
// run time (raise_error), or a row of a platform layer's write-failure table.
#pragma once

#define TALVOR_RUN_TIME_ERRORS(X)                        \
    X(5, illegal_function_call, "Illegal function call") \
    X(6, overflow, "Overflow")                           \
    X(13, type_mismatch, "Type mismatch")                \
    X(14, out_of_string_space, "Out of string space")    \
    X(24, device_timeout, "Device timeout")              \
    X(25, device_fault, "Device fault")                  \
    X(27, out_of_paper, "Out of paper")                  \
    X(57, device_io_error, "Device I/O error")           \
    X(68, device_unavailable, "Device unavailable")      \
    X(70, permission_denied, "Permission denied")        \
    X(71, disk_not_ready, "Disk not ready")              \
    X(72, disk_media_error, "Disk-media error")
