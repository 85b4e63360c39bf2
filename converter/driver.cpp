// The converter's entry sequence: banner, help test, help screen, and the error handler.
#include "converter/converter.hpp"
#include "converter/statements.hpp"
#include "runtime/console.hpp"

namespace talvor::converter {
namespace {

using runtime::print_line;

ModuleVariables module_variables;

void clear_variables() noexcept {
    module_variables = ModuleVariables{};
}

// The module's name, the clearing of its variables and its first statement. It keeps no
// line-number table, so an untrapped error's report names no line.
constexpr runtime::ModuleHeader header = {
    {'T', 'A', 'L', 'V', 'O', 'R', ' ', ' '}, clear_variables, main_sequence};

bool is_help_request(const runtime::String& text) {
    return runtime::compare_strings(text, "") == runtime::Ordering::equal ||
           runtime::compare_strings(text, "/?") == runtime::Ordering::equal;
}

}  // namespace

ModuleVariables& variables() noexcept {
    return module_variables;
}
const runtime::ModuleHeader& module_header() noexcept {
    return header;
}

namespace {

// The statements from set_version_text to read_probe_text: the version text, the error trap,
// the banner, and the command tail made into the text that test_for_help_request tests. A function
// of their own, so that the main sequence's frame, which every error of a conversion passes on its
// way to the run frame, holds no temporaries to clean up and costs the unwinder little.
[[gnu::noinline]] void open_the_run() {
    ModuleVariables& v = module_variables;
    at_statement(Statement::set_version_text);
    runtime::assign_string("1.00  July 1, 1994", v.version_text);
    at_statement(Statement::set_error_trap);
    runtime::set_error_trap(invalid_value_handler);
    at_statement(Statement::print_banner_empty_line);
    print_line("");
    at_statement(Statement::print_banner_version);
    print_line(runtime::concat_strings("TALVOR Version ", v.version_text));
    at_statement(Statement::print_banner_title);
    print_line("Decimal / Hexadecimal Base Converter");
    at_statement(Statement::print_banner_origin);
    print_line("Free software from the TALVOR project");
    at_statement(Statement::read_probe_text);
    runtime::assign_string(
        runtime::trim_leading(runtime::trim_trailing(runtime::to_upper(runtime::command_tail()))),
        v.probe_text);
}

}  // namespace

[[noreturn]] void main_sequence() {
    open_the_run();
    at_statement(Statement::test_for_help_request);
    if (is_help_request(module_variables.probe_text)) {
        help_screen();
    }
    convert_number();
}

[[noreturn]] void help_screen() {
    at_statement(Statement::print_help_syntax);
    print_line("  Syntax:  TALVOR n");
    at_statement(Statement::print_help_empty_line_after_syntax);
    print_line("");
    at_statement(Statement::print_help_what_n_is);
    print_line("    where 'n' is the number to convert");
    at_statement(Statement::print_help_empty_line_after_what_n_is);
    print_line("");
    at_statement(Statement::print_help_decimal_direction);
    print_line("    To convert a decimal figure to hexadecimal, n can");
    at_statement(Statement::print_help_decimal_range);
    print_line("    be any integer between 2,147,483,647 and -2,147,483,648");
    at_statement(Statement::print_help_empty_line_after_decimal);
    print_line("");
    at_statement(Statement::print_help_hexadecimal_direction);
    print_line("    To convert a hexadecimal figure to decimal, either use");
    at_statement(Statement::print_help_hexadecimal_prefix);
    print_line("    the '&H' prefix before 'n'  (ex. &HFF) or use the 'h' suffix");
    at_statement(Statement::print_help_hexadecimal_suffix);
    print_line("    after 'n' (ex. FFh)");
    at_statement(Statement::print_help_last_empty_line);
    print_line("");
    at_statement(Statement::end_after_help);
    runtime::end_program();
}

// Entered only by the run frame's error dispatch; every trapped error gives the same lines.
[[noreturn]] void invalid_value_handler() {
    at_statement(Statement::print_warning_empty_line_before);
    print_line("");
    at_statement(Statement::print_warning_not_valid);
    print_line("The value you entered was not valid...");
    at_statement(Statement::print_warning_re_enter);
    print_line("Please re-enter the value...");
    at_statement(Statement::print_warning_empty_line_after);
    print_line("");
    at_statement(Statement::resume_at_help_screen);
    runtime::resume_at(help_screen);
}

}  // namespace talvor::converter
