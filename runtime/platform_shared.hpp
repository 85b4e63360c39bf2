// What the platform layers build on inside the run time: the argument joiner behind every
// make_tail_area, and the shape of each layer's table of write failures. Not for the rest of
// the program, which sees the platform layer through runtime/platform.hpp only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "error/error.hpp"
#include "runtime/platform.hpp"

namespace talvor::runtime::platform {

// Copies as much of one argument as `room` holds, in the program's character set; returns how
// many bytes it took. Only the characters that are kept are looked at.
template <typename Char>
using ArgumentCopier = std::size_t (*)(std::span<char> room, const Char* argument) noexcept;

// The arguments after the program name (argv[1] to argv[argc - 1]), each copied by `copy`,
// joined with single blanks and cut to TailArea::capacity bytes, then the CR. Defined for char
// and wchar_t arguments.
template <typename Char>
TailArea join_arguments(int argc, const Char* const* argv, ArgumentCopier<Char> copy) noexcept;

// One row of a layer's table of write failures: one of the layer's codes (errno on POSIX,
// GetLastError on Windows), its name, and what a write that fails with it leads to. Both
// classify_write_failure and known_write_failures read the layer's table, so that a code has
// its outcome and its name in one place.
//
// The name is held in the row, not pointed to, so that a table is constant data with no address
// in it for the program's start-up to relocate (a longer name does not compile).
struct WriteFailureRow {
    int code;
    char name[28];
    FailureOutcome outcome;
    std::uint16_t error_number;  // for run_time_error, 0 otherwise
    // A code whose error depends on the kind of device that standard output is: then
    // error_number is the error on a file, a pipe or a disk, and this one the error on a
    // character device (a printer, a serial port).
    bool depends_on_device_kind = false;
    std::uint16_t error_number_on_character_device = 0;
};

// What every code that a layer's table does not name gives, on every system: the general
// device error.
inline constexpr WriteFailureRow other_write_failure = {
    0, "any other code", FailureOutcome::run_time_error, error_number::device_io_error};

// The row of `code` in `rows`, or `other` (what every other code gives) when none has it.
constexpr const WriteFailureRow& row_of(std::span<const WriteFailureRow> rows, int code,
                                        const WriteFailureRow& other) noexcept {
    for (const WriteFailureRow& row : rows) {
        if (row.code == code) {
            return row;
        }
    }
    return other;
}

// What a write that fails by `row` leads to, on standard output of the given kind.
constexpr WriteFailure failure_of(const WriteFailureRow& row,
                                  bool standard_output_is_character_device) noexcept {
    if (row.depends_on_device_kind && standard_output_is_character_device) {
        return {row.outcome, row.error_number_on_character_device};
    }
    return {row.outcome, row.error_number};
}

// The codes and names of a table's rows, in the table's order (for known_write_failures, which
// only tests call: made when it is first asked for, it is no second list of names that the
// program's start-up must relocate).
template <std::size_t N>
std::array<NamedError, N> names_of(const WriteFailureRow (&rows)[N]) noexcept {
    std::array<NamedError, N> names{};
    for (std::size_t i = 0; i < N; ++i) {
        names[i] = {rows[i].code, rows[i].name};
    }
    return names;
}

}  // namespace talvor::runtime::platform
