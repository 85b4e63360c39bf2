// The message table: the texts of every report the run time can write, each under a 16-bit
// number. Error n (1 to 255) has its text under 0x1000 + n; pieces of reports and prompts are
// numbered from 0x8000, fatal errors from 0x9000, start-up failures from 0x9800.
//
// The table is made from two lists of rows: the run-time errors (error/error_rows.hpp) and the
// report's own texts below, each row a number, a name (message_number::name) and the text.
#pragma once

#include <cstdint>

#include "error/error.hpp"

// X(number, name, text): the texts that are no run-time error's, each under its own number.
#define TALVOR_REPORT_MESSAGES(X)                             \
    X(0x10FF, unprintable_error, "Unprintable error")         \
    X(0x8007, hit_any_key, "Hit any key to return to system") \
    X(0x8008, in, " in ")                                     \
    X(0x800A, line, "line ")                                  \
    X(0x800B, module, "module ")                              \
    X(0x800C, at_address, " at address ")                     \
    X(0x9400, no_line_number_in, "No line number in ")        \
    X(0x9800, requires_dos, "Requires DOS 2.10 or later")

namespace talvor {

namespace message_number {
inline constexpr std::uint16_t error_base = 0x1000;
#define TALVOR_MESSAGE_NUMBER(number, name, text) inline constexpr std::uint16_t name = number;
TALVOR_REPORT_MESSAGES(TALVOR_MESSAGE_NUMBER)
#undef TALVOR_MESSAGE_NUMBER

// The number under which error `code` (1 to 255) has its text.
constexpr std::uint16_t of_error(ErrorCode code) {
    return static_cast<std::uint16_t>(error_base + code);
}
}  // namespace message_number

// The text stored under `number`, or nullptr when the table has none.
const char* message_text(std::uint16_t number) noexcept;

// The text of error `code` as a report shows it: the text of 0x1000 + code for an ordinary
// error (below 256), of `code` itself otherwise, and "Unprintable error" when there is none.
const char* error_text(std::uint16_t code) noexcept;

}  // namespace talvor
