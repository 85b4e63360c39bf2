// The converter's entry sequence: banner, help test, help screen, and the error handler.
#include "converter/converter.hpp"
#include "runtime/console.hpp"

namespace talvor::converter {
namespace {

using runtime::at_statement;
using runtime::print_line;

ModuleVariables module_variables;

void clear_variables() {
    module_variables = ModuleVariables{};
}

// The module has no numbered lines: its statement table holds only the ending entry.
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

// Statements 1 to 7: the version text, the error trap, the banner, and the command tail made
// into the text that statement 8 tests. A function of their own, so that the main sequence's
// frame, which every error of a conversion passes on its way to the run frame, holds no
// temporaries to clean up and costs the unwinder little.
[[gnu::noinline]] void open_the_run() {
    ModuleVariables& v = module_variables;
    at_statement(1);
    runtime::assign_string("1.00  July 1, 1994", v.version_text);
    at_statement(2);
    runtime::set_error_trap(invalid_value_handler);
    at_statement(3);
    print_line("");
    at_statement(4);
    print_line(runtime::concat_strings("TALVOR Version ", v.version_text));
    at_statement(5);
    print_line("Decimal / Hexadecimal Base Converter");
    at_statement(6);
    print_line("Free software from the TALVOR project");
    at_statement(7);
    runtime::assign_string(
        runtime::trim_leading(runtime::trim_trailing(runtime::to_upper(runtime::command_tail()))),
        v.probe_text);
}

}  // namespace

[[noreturn]] void main_sequence() {
    open_the_run();
    at_statement(8);
    if (is_help_request(module_variables.probe_text)) {
        help_screen();
    }
    convert_number();
}

[[noreturn]] void help_screen() {
    at_statement(9);
    print_line("  Syntax:  TALVOR n");
    at_statement(10);
    print_line("");
    at_statement(11);
    print_line("    where 'n' is the number to convert");
    at_statement(12);
    print_line("");
    at_statement(13);
    print_line("    To convert a decimal figure to hexadecimal, n can");
    at_statement(14);
    print_line("    be any integer between 2,147,483,647 and -2,147,483,648");
    at_statement(15);
    print_line("");
    at_statement(16);
    print_line("    To convert a hexadecimal figure to decimal, either use");
    at_statement(17);
    print_line("    the '&H' prefix before 'n'  (ex. &HFF) or use the 'h' suffix");
    at_statement(18);
    print_line("    after 'n' (ex. FFh)");
    at_statement(19);
    print_line("");
    at_statement(20);
    runtime::end_program();
}

// Entered only by the run frame's error dispatch; every trapped error gives the same lines.
[[noreturn]] void invalid_value_handler() {
    at_statement(21);
    print_line("");
    at_statement(22);
    print_line("The value you entered was not valid...");
    at_statement(23);
    print_line("Please re-enter the value...");
    at_statement(24);
    print_line("");
    at_statement(25);
    runtime::resume_at(help_screen);
}

}  // namespace talvor::converter
