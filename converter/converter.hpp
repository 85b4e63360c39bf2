// The converter module: its variables, its labels and its header for the run frame.
//
// Each of its statements records itself with at_statement (converter/statements.hpp, which
// names them and fixes their numbers), so that an error report names the same address on every
// build.
#pragma once

#include <cstdint>

#include "runtime/program.hpp"
#include "runtime/strings.hpp"

namespace talvor::converter {

struct ModuleVariables {
    runtime::String version_text;
    runtime::String probe_text;        // the normalised command tail, for the help test only
    runtime::String number_text;       // the working text of the number
    std::int32_t conversion_mode = 0;  // 0: decimal to hexadecimal, 1: hexadecimal to decimal
};

ModuleVariables& variables() noexcept;

// Labels. None of them returns to its caller: each one ends the run (end_program) or goes on at
// another label (resume_at).
[[noreturn]] void main_sequence();
[[noreturn]] void help_screen();
[[noreturn]] void invalid_value_handler();
[[noreturn]] void convert_number();

const runtime::ModuleHeader& module_header() noexcept;

}  // namespace talvor::converter
