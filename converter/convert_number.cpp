// Conversion of one number: the direction from the shape of the text, then one result line.
//
// The line is printed only once it is whole, so an Overflow or a Type mismatch raised on the
// way prints nothing of it; the error trap then gives the warning and the help screen.
#include <string_view>

#include <talvor/numtext.hpp>
#include "converter/converter.hpp"
#include "converter/statements.hpp"
#include "runtime/console.hpp"

namespace talvor::converter {
namespace {

using runtime::concat_strings;
using runtime::left_part;
using runtime::string_length;

constexpr std::int32_t decimal_to_hexadecimal = 0;
constexpr std::int32_t hexadecimal_to_decimal = 1;

bool equals(const runtime::String& a, const char* b) {
    return runtime::compare_strings(a, b) == runtime::Ordering::equal;
}

runtime::String without_last(const runtime::String& text, int count) {
    return left_part(text, static_cast<runtime::Count>(string_length(text) - count));
}

}  // namespace

[[noreturn]] void convert_number() {
    ModuleVariables& v = variables();
    at_statement(Statement::read_number_text);
    runtime::assign_string(
        runtime::to_upper(runtime::trim_leading(runtime::trim_trailing(runtime::command_tail()))),
        v.number_text);
    at_statement(Statement::pad_number_text);
    runtime::assign_string(concat_strings(v.number_text, "  "), v.number_text);
    // The prefix test comes first: a text that begins with "&H" is not examined for a suffix.
    at_statement(Statement::test_for_hexadecimal_prefix);
    if (equals(left_part(v.number_text, 2), "&H")) {
        at_statement(Statement::unpad_prefixed_text);
        runtime::assign_string(without_last(v.number_text, 2), v.number_text);
        at_statement(Statement::set_mode_from_prefix);
        v.conversion_mode = hexadecimal_to_decimal;
    } else {
        at_statement(Statement::unpad_number_text);
        runtime::assign_string(without_last(v.number_text, 2), v.number_text);
        at_statement(Statement::test_for_hexadecimal_suffix);
        if (equals(runtime::right_part(v.number_text, 1), "H")) {
            at_statement(Statement::set_mode_from_suffix);
            v.conversion_mode = hexadecimal_to_decimal;
            at_statement(Statement::replace_suffix_with_prefix);
            runtime::assign_string(concat_strings("&H", without_last(v.number_text, 1)),
                                   v.number_text);
        }
    }
    at_statement(Statement::test_for_decimal_mode);
    if (numtext::compare_long(v.conversion_mode, decimal_to_hexadecimal).equal) {
        // The zero test, then the result line with the hexadecimal digits.
        at_statement(Statement::test_for_zero);
        if (numtext::compare_double(numtext::parse_number(v.number_text), 0.0).equal) {
            at_statement(Statement::set_zero_text);
            runtime::assign_string("0", v.number_text);
        }
        at_statement(Statement::print_hexadecimal_result);
        runtime::String line = concat_strings(v.number_text, " (decimal) = ");
        char digits[numtext::format_hex_max];
        const std::size_t n = numtext::format_hex(
            numtext::round_to_long(numtext::parse_number(v.number_text)), digits);
        line = concat_strings(line, std::string_view(digits, n));
        line = concat_strings(line, "h (hexadecimal)");
        runtime::print_line(line);
        at_statement(Statement::end_after_hexadecimal_result);
        runtime::end_program();
    }
    at_statement(Statement::test_for_hexadecimal_mode);
    if (numtext::compare_long(v.conversion_mode, hexadecimal_to_decimal).equal) {
        // The result line with the decimal digits.
        at_statement(Statement::print_decimal_result);
        runtime::String line = concat_strings(v.number_text, " (hexadecimal) = ");
        char digits[numtext::format_decimal_max];
        const std::size_t n = numtext::format_decimal(numtext::parse_number(v.number_text), digits);
        line = concat_strings(
            line, runtime::trim_leading(runtime::trim_trailing(std::string_view(digits, n))));
        line = concat_strings(line, " (decimal)");
        runtime::print_line(line);
        at_statement(Statement::end_after_decimal_result);
        runtime::end_program();
    }
    at_statement(Statement::end_without_result);
    runtime::end_program();
}

}  // namespace talvor::converter
