/*
 * Replays a stored script through the run time: set_script fills `current` before the run, and
 * entry prints its lines, then ends the program or raises Overflow into handler.
 */
#include "tests/support/screen_test_module.hpp"

#include <cstdint>
#include <utility>

#include "error/error.hpp"
#include "runtime/console.hpp"

namespace talvor_test::screen_test {
namespace {

Script current;

// Leaves `current` alone, since the script is set before the run.
void clear_variables() noexcept {}

void at(Statement statement) noexcept {
    talvor::runtime::at_statement(static_cast<std::uint16_t>(statement));
}

[[noreturn]] void handler() {
    at(Statement::print_handler_line);
    talvor::runtime::print_line(handler_line);
    // Moves the address on from 4 to 5, so the report ends in 0000:0005.
    at(Statement::raise_in_handler);
    talvor::raise_error(talvor::error_number::overflow);
}

[[noreturn]] void entry() {
    at(Statement::set_error_trap);
    talvor::runtime::set_error_trap(handler);
    at(Statement::print_lines);
    for (const std::string& line : current.lines) {
        talvor::runtime::print_line(line);
    }
    at(Statement::end_the_run);
    if (current.end_with_untrapped_error) {
        // The trap set above sends this error to handler first; the report names handler's own
        // error, at 0005 and not 0003.
        talvor::raise_error(talvor::error_number::overflow);
    }
    talvor::runtime::end_program();
}

// The name is padded to eight characters, hence the three spaces in "SCREEN   at address".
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
