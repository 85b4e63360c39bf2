// The write failures of the platform layer under test, as the tests know them: a table of every
// code that the layer names, written here by the code's name, with the outcome and the error
// number that each must give (the POSIX layer's codes on POSIX, the Windows layer's on
// Windows). The tests take their codes and the outcomes they expect from this table, not from
// the layer; tests/runtime/test_write_failure_mapping.cpp checks that the layer's own table
// has exactly these rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h's old pointer qualifiers, which would take these names from every test.
#undef near
#undef far
#else
#include <cerrno>
#endif

#include "error/error.hpp"
#include "runtime/platform.hpp"
#include "tests/support/expected_output.hpp"

namespace talvor_test {

// One code of the layer and what a write that fails with it must lead to. The error number is
// given for both kinds of standard output: a file, a pipe or a disk, and a character device (a
// terminal, a printer); they differ only for a code whose error depends on the kind.
struct ExpectedFailure {
    int code;
    const char* name;
    talvor::runtime::platform::FailureOutcome outcome;
    std::uint16_t error_number;                      // 0 unless outcome is run_time_error
    std::uint16_t error_number_on_character_device;  // the same, on a character device
};

namespace expected {

constexpr auto retry = talvor::runtime::platform::FailureOutcome::retry;
constexpr auto wait = talvor::runtime::platform::FailureOutcome::wait_writable;
constexpr auto lost = talvor::runtime::platform::FailureOutcome::lost;
constexpr auto error = talvor::runtime::platform::FailureOutcome::run_time_error;

#ifdef _WIN32
inline constexpr ExpectedFailure write_failures[] = {
    {ERROR_DISK_FULL, "ERROR_DISK_FULL", lost, 0, 0},
    {ERROR_HANDLE_DISK_FULL, "ERROR_HANDLE_DISK_FULL", lost, 0, 0},
    {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION", error, 70, 70},
    {ERROR_LOCK_VIOLATION, "ERROR_LOCK_VIOLATION", error, 70, 70},
    {ERROR_WRITE_PROTECT, "ERROR_WRITE_PROTECT", error, 70, 70},
    {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED", error, 70, 70},
    {ERROR_BAD_UNIT, "ERROR_BAD_UNIT", error, 68, 68},
    {ERROR_DEV_NOT_EXIST, "ERROR_DEV_NOT_EXIST", error, 68, 68},
    {ERROR_OUT_OF_PAPER, "ERROR_OUT_OF_PAPER", error, 27, 27},
    {ERROR_WRITE_FAULT, "ERROR_WRITE_FAULT", error, 25, 25},
    // A disk is not ready; a printer or another character device times out.
    {ERROR_NOT_READY, "ERROR_NOT_READY", error, 71, 24},
    {ERROR_UNRECOGNIZED_MEDIA, "ERROR_UNRECOGNIZED_MEDIA", error, 72, 72},
    {ERROR_WRONG_DISK, "ERROR_WRONG_DISK", error, 72, 72},
    {ERROR_BROKEN_PIPE, "ERROR_BROKEN_PIPE", error, 57, 57},
    {ERROR_NO_DATA, "ERROR_NO_DATA", error, 57, 57},
    {ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE", error, 57, 57},
    {ERROR_GEN_FAILURE, "ERROR_GEN_FAILURE", error, 57, 57},
};

// Codes that the layer does not name, each of which must give the general device error.
inline constexpr int other_codes[] = {
    ERROR_INVALID_FUNCTION,  ERROR_FILE_NOT_FOUND,     ERROR_NOT_ENOUGH_MEMORY,
    ERROR_INVALID_PARAMETER, ERROR_SEM_TIMEOUT,        ERROR_OPERATION_ABORTED,
    ERROR_NETNAME_DELETED,   ERROR_PIPE_NOT_CONNECTED, 0x7FFF,
};
#else
inline constexpr ExpectedFailure write_failures[] = {
    {EINTR, "EINTR", retry, 0, 0},
    {EAGAIN, "EAGAIN", wait, 0, 0},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, "EWOULDBLOCK", wait, 0, 0},
#endif
    {ENOSPC, "ENOSPC", lost, 0, 0},
    {EDQUOT, "EDQUOT", lost, 0, 0},
    {EFBIG, "EFBIG", lost, 0, 0},
    {EACCES, "EACCES", error, 70, 70},
    {EPERM, "EPERM", error, 70, 70},
    {EROFS, "EROFS", error, 70, 70},
    {ENXIO, "ENXIO", error, 68, 68},
    {ENODEV, "ENODEV", error, 68, 68},
    {EIO, "EIO", error, 57, 57},
    {EPIPE, "EPIPE", error, 57, 57},
    {EBADF, "EBADF", error, 57, 57},
};

// Codes that the layer does not name, each of which must give the general device error.
inline constexpr int other_codes[] = {
    ENOTTY, EINVAL, ENOMEM, ESPIPE, ETIMEDOUT, ECONNRESET, ENOLCK, EMFILE, 0x7FFF,
};
#endif

}  // namespace expected

// Whether the process's standard output is a character device: the kind that the layer's
// classify_write_failure looks at for a code whose error depends on it.
inline bool standard_output_is_character_device() {
#ifdef _WIN32
    return ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
#else
    return false;  // no POSIX code depends on the kind
#endif
}

// What a write that fails by `row` must lead to, on standard output as it is now.
inline talvor::runtime::platform::WriteFailure expected_failure(const ExpectedFailure& row) {
    return {row.outcome, standard_output_is_character_device()
                             ? row.error_number_on_character_device
                             : row.error_number};
}

inline std::span<const ExpectedFailure> expected_write_failures() {
    return expected::write_failures;
}

// The row of the tests' table with `name`, nullptr when it has none.
inline const ExpectedFailure* expected_row_named(std::string_view name) {
    for (const ExpectedFailure& row : expected_write_failures()) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// The first code of the table with `outcome` (and, for a run-time error, that error number),
// if the layer has one.
inline std::optional<int> failure_code_with(talvor::runtime::platform::FailureOutcome outcome,
                                            std::uint16_t error_number = 0) {
    for (const ExpectedFailure& row : expected_write_failures()) {
        const talvor::runtime::platform::WriteFailure f = expected_failure(row);
        if (f.outcome == outcome && f.error_number == error_number) {
            return row.code;
        }
    }
    return std::nullopt;
}

// A failure code of the platform layer that gives the general device error (57).
inline int device_io_error_code() {
    const std::optional<int> code =
        failure_code_with(talvor::runtime::platform::FailureOutcome::run_time_error,
                          talvor::error_number::device_io_error);
    if (!code) {
        throw std::logic_error("the platform layer names no code for the device I/O error");
    }
    return *code;
}

// The text of a device error as the message table must hold it (the tests' copy in
// expected_output.hpp); nullptr for a number that it has no text for.
inline const char* device_error_message(std::uint16_t number) {
    return expected_error_text(number);
}

// A write failure that reaches the program: the layer's code and name, the run-time error it
// gives (0: the byte is lost silently and output goes on), and that error's text.
struct FailureClass {
    int system_code;             // the system's code: an errno, or a Windows error code
    const char* name;            // the code's name
    std::uint16_t error_number;  // the run-time error number, 0 when the byte is lost
    const char* message;         // the error's text; nullptr when error_number is 0
};

// Every failure code of the table that neither retries nor waits, with what it must give on
// standard output as it is now.
inline std::vector<FailureClass> layer_failure_classes() {
    namespace platform = talvor::runtime::platform;
    std::vector<FailureClass> classes;
    for (const ExpectedFailure& row : expected_write_failures()) {
        const platform::WriteFailure f = expected_failure(row);
        if (f.outcome == platform::FailureOutcome::lost) {
            classes.push_back({row.code, row.name, 0, nullptr});
        } else if (f.outcome == platform::FailureOutcome::run_time_error) {
            classes.push_back(
                {row.code, row.name, f.error_number, device_error_message(f.error_number)});
        }
    }
    return classes;
}

}  // namespace talvor_test
