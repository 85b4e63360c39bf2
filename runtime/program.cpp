#include "runtime/program.hpp"

#include <cfenv>
#include <new>

#include "error/messages.hpp"
#include "runtime/console.hpp"

namespace talvor::runtime {
namespace {

// resume_at and end_program leave the statements in progress by throwing these; only the run
// frame catches them.
struct ResumeSignal {
    Label label;
};
struct EndSignal {};

ErrorState errors;
EndOfRun end_of_run = EndOfRun::return_to_caller;
const ModuleHeader* current_module = nullptr;
std::uint16_t current_statement = 0;

// The floating-point environment every module starts in, and finds again after an error: no
// exception flag raised, rounding to nearest. No output of the converter depends on it: the
// number library does its arithmetic on its own Extended type and builds each double from its
// bits, so the rounding mode changes none of its results (its tests hold it to that:
// ParseNumber, FormatDecimal and RoundToLong.IgnoresTheRoundingMode). It is set so that a
// module's own arithmetic in the compiler's floating point starts from the same state on
// every run, whatever the process inherited.
void reset_floating_point() noexcept {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
}

// Four upper-case hexadecimal digits with leading zeros.
void write_hex4(std::uint16_t value) noexcept {
    static constexpr char digits[] = "0123456789ABCDEF";
    const char text[4] = {digits[(value >> 12) & 0xF], digits[(value >> 8) & 0xF],
                          digits[(value >> 4) & 0xF], digits[value & 0xF]};
    write_report_text(std::string_view(text, 4));
}

void write_message(std::uint16_t number) noexcept {
    write_report_text(message_text(number));
}

// The report of an untrapped error: its text, then where it happened. An ordinary error (and
// any number below 0x9400) names the statement's line and module and address; a fatal error of
// the old run time (0x9400 to 0x97FF) the module and address alone; a start-up failure (0x9800
// and above) nothing but its text. Nothing in this program raises the last two, but a module
// can, and the report keeps its three forms.
void report_untrapped() noexcept {
    report_line_end();
    write_report_text(error_text(errors.error_code));
    if (errors.error_code < message_number::requires_dos) {
        if (errors.error_code < message_number::no_line_number_in) {
            write_message(message_number::in);
            // The old run time looked the statement's line up in the module's line-number
            // table; the project's modules keep none, so every report names no line.
            write_message(message_number::line);
            write_message(message_number::no_line_number_in);
        }
        write_message(message_number::module);
        write_report_text(std::string_view(current_module->module_name, 8));
        write_message(message_number::at_address);
        write_hex4(errors.error_segment);
        write_report_text(":");
        write_hex4(errors.error_offset);
    }
    report_line_end();
}

void key_prompt() noexcept {
    report_line_end();
    write_message(message_number::hit_any_key);
    platform::short_pause();
    platform::device().wait_for_key();
    report_line_end();
}

// The ending sequence from the point where clean-up begins; nothing raised here is trapped.
void finish_run() noexcept {
    errors.in_handler = true;
    const ConsoleState& console = console_state();
    if (errors.error_code != 0 && console.stdin_is_terminal && console.stdout_is_terminal) {
        key_prompt();
    }
    console_shutdown();
    reset_floating_point();
}

// What raise_error does inside a run, once the error has left the statement in progress.
// Returns the label to continue at, or nullptr when the error was reported and the run ends.
Label dispatch_error(ErrorCode number) noexcept {
    errors.error_code = number;
    errors.error_segment = 0;
    errors.error_offset = current_statement;
    reset_floating_point();
    const bool trapped = !errors.in_handler && number < 256 && errors.error_trap != nullptr &&
                         errors.trapped_errors < max_trapped_errors;
    if (trapped) {
        errors.in_handler = true;
        ++errors.trapped_errors;
        return errors.error_trap;
    }
    errors.in_handler = false;
    report_untrapped();
    return nullptr;
}

}  // namespace

void at_statement(std::uint16_t number) noexcept {
    current_statement = number;
}

void set_error_trap(Label handler) noexcept {
    errors.error_trap = handler;
}

void resume_at(Label label) {
    errors.error_code = 0;
    errors.in_handler = false;
    throw ResumeSignal{label};
}

void end_program() {
    errors.error_code = 0;
    if (end_of_run == EndOfRun::exit_process) {
        finish_run();
        platform::exit_process();
    }
    throw EndSignal{};
}

const ErrorState& error_state() noexcept {
    return errors;
}

int run_program(const ModuleHeader& module, const platform::TailArea& tail, EndOfRun end) noexcept {
    end_of_run = end;
    // Start-up: the process, the module's variables, the floating-point unit, the console.
    platform::start_up_process();
    platform::set_tail_area(tail);
    current_module = &module;
    current_statement = 0;
    errors = ErrorState{};
    reset_floating_point();
    probe_console();

    module.clear_variables();
    Label next = module.entry;
    while (next != nullptr) {
        try {
            next();
            end_program();
        } catch (const ResumeSignal& resume) {
            next = resume.label;
        } catch (const EndSignal&) {
            next = nullptr;
        } catch (const RunError& error) {
            next = dispatch_error(error.code());
        } catch (const std::bad_alloc&) {
            next = dispatch_error(error_number::out_of_string_space);
        } catch (...) {
            // Nothing in the run time throws anything else; should a library (or a module)
            // do so, the run still ends with a report and status 0 rather than an abort. The
            // number is no error's, so no trap takes it and the report says "Unprintable
            // error".
            next = dispatch_error(message_number::unprintable_error);
        }
    }
    finish_run();
    if (end_of_run == EndOfRun::exit_process) {
        // A run that ended with a report ends as every other run: the platform's end of the
        // process, which puts back what start-up changed (the Windows console's modes).
        platform::exit_process();
    }
    return 0;
}

}  // namespace talvor::runtime
