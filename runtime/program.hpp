// The run frame: start-up, error trapping with recovery, and the end of a run.
//
// A module (the converter) is a sequence of statements with labels. A label is a function that
// runs the statements from that place on; it ends the run with end_program, or continues
// elsewhere with resume_at. Neither of them returns, so neither does a label: it is declared
// [[noreturn]]. (resume_at leaves by an exception that only the run frame catches; end_program
// ends the process, and leaves by such an exception only in a run that returns to its caller.)
// An error raised by any service (raise_error, error/error.hpp) goes to the module's error
// trap, or, when it cannot be trapped, to the untrapped-error report. Every run ends with exit
// status 0.
#pragma once

#include <cstdint>

#include "error/error.hpp"
#include "runtime/platform.hpp"

namespace talvor::runtime {

using Label = void (*)();

struct ModuleHeader {
    // The module name followed by blanks: exactly 8 characters.
    char module_name[8];
    // Sets every module variable to empty or zero. It cannot fail: it runs before the
    // module's first statement, where no error has a statement to be reported at.
    void (*clear_variables)() noexcept;
    // The first statement.
    Label entry;
};

// What end_program does once the run's clean-up is done.
enum class EndOfRun {
    // Ends the process with status 0 at once: nothing is left to unwind, so the normal end of
    // a run costs no exception.
    exit_process,
    // Returns to run_program's caller (tests and in-memory runs).
    return_to_caller,
};

// Runs `module` once over the command text in `tail`: start-up, the module's statements, and
// the end of the run. Returns the exit status, which is 0 on every path.
int run_program(const ModuleHeader& module, const platform::TailArea& tail,
                EndOfRun end = EndOfRun::return_to_caller) noexcept;

// Records the statement now in progress, numbered from 1 in the module's source order; it is
// the offset of the error address of an error raised while it runs.
void at_statement(std::uint16_t number) noexcept;

// Records `handler` as the module's error trap.
void set_error_trap(Label handler) noexcept;

// Ends error handling and continues at `label`. Never returns.
[[noreturn]] void resume_at(Label label);

// Ends the run normally. Never returns.
[[noreturn]] void end_program();

// The error state, for tests and for the key prompt.
struct ErrorState {
    ErrorCode error_code = 0;
    bool in_handler = false;
    Label error_trap = nullptr;
    std::uint16_t error_segment = 0;
    std::uint16_t error_offset = 0;
    // Errors trapped so far in this run; after max_trapped_errors the next one is reported as
    // untrapped, so that a device that keeps failing cannot make the run go round for ever.
    int trapped_errors = 0;
};
inline constexpr int max_trapped_errors = 8;

const ErrorState& error_state() noexcept;

}  // namespace talvor::runtime
