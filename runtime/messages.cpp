/*
 * Maps message numbers to fixed texts by a linear search of one constant table. Error codes use
 * the same table, small ones after a shift into its number range, and a code without a row gets a
 * general text.
 */
#include "runtime/messages.hpp"

namespace talvor::runtime {
namespace {

struct Message {
    std::uint16_t number;
    const char* text;
};

// The table_end row must stay last: the search stops there, so a row after it would not be found.
constexpr Message message_table[] = {
    {0x1005, "Illegal function call"},
    {0x1006, "Overflow"},
    {0x100B, "Division by zero"},
    {0x100D, "Type mismatch"},
    {0x100E, "Out of string space"},
    {0x1018, "Device timeout"},
    {0x1019, "Device fault"},
    {0x101B, "Out of paper"},
    {0x1039, "Device I/O error"},
    {0x1044, "Device unavailable"},
    {0x1046, "Permission denied"},
    {0x1047, "Disk not ready"},
    {0x1048, "Disk-media error"},
    {message_number::unprintable_error, "Unprintable error"},
    {message_number::hit_any_key, "Hit any key to return to system"},
    {message_number::in, " in "},
    {message_number::of, " of "},
    {message_number::line, "line "},
    {message_number::module, "module "},
    {message_number::at_address, " at address "},
    {message_number::no_line_number_in, "No line number in "},
    {message_number::requires_dos, "Requires DOS 2.10 or later"},
    {message_number::table_end, nullptr},
};

}  // namespace

const char* message_text(std::uint16_t number) noexcept {
    for (const Message& m : message_table) {
        if (m.number == message_number::table_end) {
            break;
        }
        if (m.number == number) {
            return m.text;
        }
    }
    return nullptr;
}

const char* error_text(std::uint16_t code) noexcept {
    // A code from 256 up is taken as a message number already: 0x1006 gives "Overflow" as it
    // stands.
    const std::uint16_t number =
        code < 256 ? static_cast<std::uint16_t>(message_number::error_base + code) : code;
    const char* text = message_text(number);
    // The fallback needs the unprintable_error row; without it this could return null.
    return text != nullptr ? text : message_text(message_number::unprintable_error);
}

}  // namespace talvor::runtime
