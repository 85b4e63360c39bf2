// The converter's statements, by name. Each value is the statement's number: they count from 1
// in source order (the main sequence, help_screen, invalid_value_handler, convert_number, in
// converter/driver.cpp and then converter/convert_number.cpp), with no gap, and an error raised
// while a statement runs is reported at the address 0000:<its number in hexadecimal>. A
// statement added takes the number of its place in the source, and those after it move up by
// one; ReportAddresses.StatementsAreNumberedFromOneInSourceOrder reads the sources and holds
// the numbers to that order.
#pragma once

#include <cstdint>

#include "runtime/program.hpp"

namespace talvor::converter {

enum class Statement : std::uint16_t {
    // The main sequence: the version text, the error trap, the banner, the help test.
    set_version_text = 1,
    set_error_trap = 2,
    print_banner_empty_line = 3,
    print_banner_version = 4,
    print_banner_title = 5,
    print_banner_origin = 6,
    read_probe_text = 7,
    test_for_help_request = 8,

    // help_screen: the syntax and the two directions, then the end of the run.
    print_help_syntax = 9,
    print_help_empty_line_after_syntax = 10,
    print_help_what_n_is = 11,
    print_help_empty_line_after_what_n_is = 12,
    print_help_decimal_direction = 13,
    print_help_decimal_range = 14,
    print_help_empty_line_after_decimal = 15,
    print_help_hexadecimal_direction = 16,
    print_help_hexadecimal_prefix = 17,
    print_help_hexadecimal_suffix = 18,
    print_help_last_empty_line = 19,
    end_after_help = 20,

    // invalid_value_handler: the warning, then the help screen.
    print_warning_empty_line_before = 21,
    print_warning_not_valid = 22,
    print_warning_re_enter = 23,
    print_warning_empty_line_after = 24,
    resume_at_help_screen = 25,

    // convert_number: the number text, its direction, and one result line.
    read_number_text = 26,
    pad_number_text = 27,
    test_for_hexadecimal_prefix = 28,
    unpad_prefixed_text = 29,
    set_mode_from_prefix = 30,
    unpad_number_text = 31,
    test_for_hexadecimal_suffix = 32,
    set_mode_from_suffix = 33,
    replace_suffix_with_prefix = 34,
    test_for_decimal_mode = 35,
    test_for_zero = 36,
    set_zero_text = 37,
    print_hexadecimal_result = 38,
    end_after_hexadecimal_result = 39,
    test_for_hexadecimal_mode = 40,
    print_decimal_result = 41,
    end_after_decimal_result = 42,
    end_without_result = 43,
};

// The statement's number, the offset of the address at which its errors are reported.
constexpr std::uint16_t number_of(Statement statement) noexcept {
    return static_cast<std::uint16_t>(statement);
}

// Records `statement` as the one now in progress (runtime::at_statement with its number).
inline void at_statement(Statement statement) noexcept {
    runtime::at_statement(number_of(statement));
}

}  // namespace talvor::converter
