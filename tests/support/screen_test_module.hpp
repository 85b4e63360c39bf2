// A small module built on the run time, for the screen tests: it prints the lines it is given
// and, when asked, then raises an error inside its own error handler, so that the run ends with
// the untrapped-error report and, on a terminal, the key prompt. (The converter cannot reach
// the key prompt on a terminal: screen output cannot fail.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/program.hpp"

namespace talvor_test::screen_test {

struct Script {
    std::vector<std::string> lines;
    bool end_with_untrapped_error = false;
};

// The script of the next run of the module.
void set_script(Script script);

// The module's statements, numbered from 1 in source order.
enum class Statement : std::uint16_t {
    set_error_trap = 1,
    print_lines = 2,
    end_the_run = 3,  // normally, or with the untrapped error the script asks for
    print_handler_line = 4,
    raise_in_handler = 5,
};

// The module: named "SCREEN  ", whose reports name no line, as every module's do. Its handler
// prints handler_line and raises Overflow at raise_in_handler (0005), which untrapped_report
// names.
const talvor::runtime::ModuleHeader& module_header() noexcept;

inline constexpr const char* handler_line = "in the handler";
inline constexpr const char* untrapped_report =
    "Overflow in line No line number in module SCREEN   at address 0000:0005";

}  // namespace talvor_test::screen_test
