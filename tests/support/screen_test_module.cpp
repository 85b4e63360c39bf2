#include "tests/support/screen_test_module.hpp"

#include <utility>

#include "runtime/console.hpp"
#include "runtime/error.hpp"

namespace talvor_test::screen_test {
namespace {

Script current;

void clear_variables() {}

void handler() {
    runtime::at_statement(4);
    runtime::print_line(handler_line);
    runtime::at_statement(5);
    runtime::raise_error(runtime::error_number::overflow);
}

void entry() {
    runtime::at_statement(1);
    runtime::set_error_trap(handler);
    runtime::at_statement(2);
    for (const std::string& line : current.lines) {
        runtime::print_line(line);
    }
    runtime::at_statement(3);
    if (current.end_with_untrapped_error) {
        runtime::raise_error(runtime::error_number::overflow);
    }
    runtime::end_program();
}

constexpr runtime::StatementEntry statement_table[] = {{0, 0}};

constexpr runtime::ModuleHeader header = {
    {'S', 'C', 'R', 'E', 'E', 'N', ' ', ' '}, statement_table, clear_variables, entry};

}  // namespace

void set_script(Script script) {
    current = std::move(script);
}

const runtime::ModuleHeader& module_header() noexcept {
    return header;
}

}  // namespace talvor_test::screen_test
