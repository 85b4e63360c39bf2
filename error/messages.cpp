/*
 * Turns message and error numbers into fixed texts by searching one constant table. Error codes
 * are first mapped to message numbers and then take the same search, with a fallback text for
 * codes that have no row.
 */
#include "error/messages.hpp"

#include "error/error.hpp"

namespace talvor {
namespace {

struct Message {
    std::uint16_t number;
    const char* text;
};

using message_number::of_error;

// Rows may stand in any order, but of two rows with the same number only the first is ever found.
constexpr Message message_table[] = {
    {of_error(error_number::illegal_function_call), "Illegal function call"},
    {of_error(error_number::overflow), "Overflow"},
    {of_error(error_number::division_by_zero), "Division by zero"},
    {of_error(error_number::type_mismatch), "Type mismatch"},
    {of_error(error_number::out_of_string_space), "Out of string space"},
    {of_error(error_number::device_timeout), "Device timeout"},
    {of_error(error_number::device_fault), "Device fault"},
    {of_error(error_number::out_of_paper), "Out of paper"},
    {of_error(error_number::device_io_error), "Device I/O error"},
    {of_error(error_number::device_unavailable), "Device unavailable"},
    {of_error(error_number::permission_denied), "Permission denied"},
    {of_error(error_number::disk_not_ready), "Disk not ready"},
    {of_error(error_number::disk_media_error), "Disk-media error"},
    {message_number::unprintable_error, "Unprintable error"},
    {message_number::hit_any_key, "Hit any key to return to system"},
    {message_number::in, " in "},
    {message_number::line, "line "},
    {message_number::module, "module "},
    {message_number::at_address, " at address "},
    {message_number::no_line_number_in, "No line number in "},
    {message_number::requires_dos, "Requires DOS 2.10 or later"},
};

}  // namespace

const char* message_text(std::uint16_t number) noexcept {
    for (const Message& m : message_table) {
        if (m.number == number) {
            return m.text;
        }
    }
    return nullptr;
}

const char* error_text(std::uint16_t code) noexcept {
    // Code 6 becomes 0x1006 and finds "Overflow", while 0x9800 is looked up unchanged.
    const std::uint16_t number = code < 256 ? message_number::of_error(code) : code;
    const char* text = message_text(number);
    // The fallback relies on the unprintable_error row: without it, an unknown code such as 200
    // would give a null pointer, also from RunError::what().
    return text != nullptr ? text : message_text(message_number::unprintable_error);
}

}  // namespace talvor
