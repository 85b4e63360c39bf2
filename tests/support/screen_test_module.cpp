#include "tests/support/screen_test_module.hpp"

#include <utility>

#include "error/error.hpp"
#include "runtime/console.hpp"

namespace talvor_test::screen_test {
namespace {

Script current;

void clear_variables() {}

[[noreturn]] void handler() {
    talvor::runtime::at_statement(4);
    talvor::runtime::print_line(handler_line);
    talvor::runtime::at_statement(5);
    talvor::raise_error(talvor::error_number::overflow);
}

[[noreturn]] void entry() {
    talvor::runtime::at_statement(1);
    talvor::runtime::set_error_trap(handler);
    talvor::runtime::at_statement(2);
    for (const std::string& line : current.lines) {
        talvor::runtime::print_line(line);
    }
    talvor::runtime::at_statement(3);
    if (current.end_with_untrapped_error) {
        talvor::raise_error(talvor::error_number::overflow);
    }
    talvor::runtime::end_program();
}

constexpr talvor::runtime::ModuleHeader header = {
    {'S', 'C', 'R', 'E', 'E', 'N', ' ', ' '}, clear_variables, entry};

}  // namespace

void set_script(Script script) {
    current = std::move(script);
}

const talvor::runtime::ModuleHeader& module_header() noexcept {
    return header;
}

}  // namespace talvor_test::screen_test
