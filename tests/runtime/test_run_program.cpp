// The run frame in memory: what becomes of each kind of exception that a statement throws, with
// and without an error trap, on a module of the test's own. A run-time error below 256 and a
// lack of memory go to the trap; anything else, and every error that no trap takes, ends the
// run with a report in the form of its number's range. Every run returns 0.
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "error/error.hpp"
#include "runtime/console.hpp"
#include "runtime/program.hpp"
#include "tests/support/expected_output.hpp"
#include "tests/support/fake_device.hpp"

namespace {

using talvor::ErrorCode;
using talvor_test::DeviceGuard;
using talvor_test::FakeDevice;

// What the module's failing statement throws.
enum class Thrown {
    run_error,        // talvor::RunError of the case's code
    bad_alloc,        // std::bad_alloc, as an allocation that finds no memory throws it
    other_exception,  // a std::exception that is no RunError
    non_exception,    // an int
};

struct Script {
    Thrown thrown = Thrown::run_error;
    ErrorCode code = 0;
    bool with_trap = false;
};

Script script;
int handler_runs = 0;
ErrorCode code_seen_by_handler = 0;

// The module's statements, numbered from 1 in source order.
enum Statement : std::uint16_t {
    set_trap = 1,
    throw_it = 2,
    print_in_handler = 3,
};

constexpr const char* handler_line = "in the handler";

void clear_variables() noexcept {
    handler_runs = 0;
    code_seen_by_handler = 0;
}

[[noreturn]] void handler() {
    talvor::runtime::at_statement(print_in_handler);
    ++handler_runs;
    code_seen_by_handler = talvor::runtime::error_state().error_code;
    talvor::runtime::print_line(handler_line);
    talvor::runtime::end_program();
}

[[noreturn]] void entry() {
    talvor::runtime::at_statement(set_trap);
    if (script.with_trap) {
        talvor::runtime::set_error_trap(handler);
    }
    talvor::runtime::at_statement(throw_it);
    switch (script.thrown) {
        case Thrown::run_error:
            throw talvor::RunError(script.code);
        case Thrown::bad_alloc:
            throw std::bad_alloc();
        case Thrown::other_exception:
            throw std::runtime_error("no run-time error");
        case Thrown::non_exception:
            throw 42;
    }
    talvor::runtime::end_program();
}

constexpr talvor::runtime::ModuleHeader header = {
    {'T', 'H', 'R', 'O', 'W', 'E', 'R', ' '}, clear_variables, entry};

// The forms of the report of an untrapped error, by the range of its number.
enum class Form {
    full,      // below 0x9400: the text, the line, the module and the address
    fatal,     // 0x9400 to 0x97FF: the text, the module and the address
    start_up,  // 0x9800 and above: the text alone
};

// The report of an untrapped error with text `text`, raised at statement throw_it.
std::string report(const std::string& text, Form form) {
    const std::string where =
        "module THROWER  at address 0000:" + talvor_test::statement_address(throw_it);
    switch (form) {
        case Form::full:
            return "\r\n" + text + " in line No line number in " + where + "\r\n";
        case Form::fatal:
            return "\r\n" + text + where + "\r\n";
        case Form::start_up:
            return "\r\n" + text + "\r\n";
    }
    return "";
}

std::string run_module(const Script& s) {
    FakeDevice device;
    DeviceGuard guard(device);
    script = s;
    EXPECT_EQ(talvor::runtime::run_program(header, talvor::runtime::platform::make_tail_area("")),
              0);
    return device.output;
}

const char* thrown_name(Thrown thrown) {
    switch (thrown) {
        case Thrown::run_error:
            return "RunError";
        case Thrown::bad_alloc:
            return "std::bad_alloc";
        case Thrown::other_exception:
            return "std::runtime_error";
        case Thrown::non_exception:
            return "int";
    }
    return "?";
}

TEST(RunProgram, EachKindOfExceptionIsTrappedOrReportedAsItsRuleSays) {
    namespace error_number = talvor::error_number;
    constexpr ErrorCode out_of_string_space = error_number::out_of_string_space;
    const struct {
        Script script;
        // The error number the handler sees, or 0 when the run must end with `report_text`'s
        // report in `form` and the handler must not run.
        ErrorCode trapped_as;
        const char* report_text;
        Form form = Form::full;
    } cases[] = {
        // Run-time errors: the ordinary ones (1 to 255) go to the trap, or are reported by
        // their text when there is none.
        {{Thrown::run_error, error_number::overflow, true}, error_number::overflow, nullptr},
        {{Thrown::run_error, error_number::overflow, false}, 0, "Overflow"},
        {{Thrown::run_error, 255, true}, 255, nullptr},
        {{Thrown::run_error, 255, false}, 0, "Unprintable error"},
        // A code above 255 is never trapped; its report's form is that of its range, and the
        // text that of the number itself.
        {{Thrown::run_error, 256, true}, 0, "Unprintable error"},
        {{Thrown::run_error, 0x93FF, true}, 0, "Unprintable error"},
        {{Thrown::run_error, 0x9400, true}, 0, "No line number in ", Form::fatal},
        {{Thrown::run_error, 0x9401, true}, 0, "Unprintable error", Form::fatal},
        {{Thrown::run_error, 0x97FF, false}, 0, "Unprintable error", Form::fatal},
        {{Thrown::run_error, 0x9800, true}, 0, "Requires DOS 2.10 or later", Form::start_up},
        {{Thrown::run_error, 0xFFFF, false}, 0, "Unprintable error", Form::start_up},
        // No memory is error 14.
        {{Thrown::bad_alloc, 0, true}, out_of_string_space, nullptr},
        {{Thrown::bad_alloc, 0, false}, 0, "Out of string space"},
        // Anything else is no error of the run time: never trapped, reported as unprintable.
        {{Thrown::other_exception, 0, true}, 0, "Unprintable error"},
        {{Thrown::other_exception, 0, false}, 0, "Unprintable error"},
        {{Thrown::non_exception, 0, true}, 0, "Unprintable error"},
        {{Thrown::non_exception, 0, false}, 0, "Unprintable error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(thrown_name(c.script.thrown)) + " code " +
                     std::to_string(c.script.code) +
                     (c.script.with_trap ? " with a trap" : " without a trap"));
        const std::string output = run_module(c.script);
        if (c.trapped_as != 0) {
            EXPECT_EQ(output, std::string(handler_line) + "\r\n");
            EXPECT_EQ(handler_runs, 1);
            EXPECT_EQ(code_seen_by_handler, c.trapped_as);
        } else {
            EXPECT_EQ(output, report(c.report_text, c.form));
            EXPECT_EQ(handler_runs, 0);
        }
    }
}

}  // namespace
