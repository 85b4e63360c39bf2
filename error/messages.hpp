// The message table: the texts of every report the run time can write, each under a 16-bit
// number. Error n (1 to 255) has its text under 0x1000 + n; pieces of reports and prompts are
// numbered from 0x8000, fatal errors from 0x9000, start-up failures from 0x9800.
#pragma once

#include <cstdint>

#include "error/error.hpp"

namespace talvor {

namespace message_number {
inline constexpr std::uint16_t error_base = 0x1000;
inline constexpr std::uint16_t unprintable_error = 0x10FF;
inline constexpr std::uint16_t hit_any_key = 0x8007;
inline constexpr std::uint16_t in = 0x8008;
inline constexpr std::uint16_t line = 0x800A;
inline constexpr std::uint16_t module = 0x800B;
inline constexpr std::uint16_t at_address = 0x800C;
inline constexpr std::uint16_t no_line_number_in = 0x9400;
inline constexpr std::uint16_t requires_dos = 0x9800;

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
