// A write failure injected at every byte of the program's output, for every class of failure,
// compared with a model of the rules.
//
// The model below is a small simulator of the converter written from the rules, not from the
// program: the statement sequence with the converter's statements (converter/statements.hpp:
// one for each line of the banner, the help screen and the handler's warning, the result line's,
// the conversion's error at the zero test), whose numbers the report's address gives, the stream
// column count with its 8-bit arithmetic, fits_on_line, the CR LF line ends, trapping and
// resumption with the limit of 8 trapped errors, the untrapped report written with its failures
// ignored, and the silent loss of a byte on a full disk. Each case runs the real run frame and
// converter against a FakeDevice and the model against the same failure rule, and compares the
// bytes that arrive, the bytes offered, the failed writes and the count of trapped errors.
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "converter/statements.hpp"
#include "runtime/program.hpp"
#include "tests/support/expected_output.hpp"
#include "tests/support/fake_device.hpp"
#include "tests/support/in_memory_run.hpp"
#include "tests/support/write_failures.hpp"

namespace talvor_test {
namespace {

// ---------------------------------------------------------------------------------------------
// The model.

constexpr std::uint8_t line_width = 80;  // screen_width in stream mode
constexpr int trap_limit = 8;

using talvor::converter::number_of;
using talvor::converter::Statement;

// The statements that print the fixed lines, from the tests' rows (expected_output.hpp).
const std::vector<Statement> banner_statements = statements_of(banner_rows);
const std::vector<Statement> help_statements = statements_of(help_rows);
const std::vector<Statement> warning_statements = statements_of(warning_rows);

// The write failures of the platform layer that is built, with the outcome that the tests' own
// table gives each (tests/support/write_failures.hpp; test_write_failure_mapping.cpp checks the
// layer's table against it).
const std::vector<FailureClass> failure_classes = layer_failure_classes();

const FailureClass& failure_class(int error) {
    for (const FailureClass& c : failure_classes) {
        if (c.system_code == error) {
            return c;
        }
    }
    throw std::logic_error("no such failure class");
}

// What the run prints after the banner on a working device.
struct WholeOutput {
    enum class Kind { help, result, invalid };
    Kind kind;
    std::string result_line{};
    Statement result_statement{};
};

// What the rules fired in one modelled run.
struct Events {
    bool trapped_device_error = false;
    bool inserted_line_end = false;
    bool reported = false;
    bool reported_at_limit = false;
    bool lost_silently = false;
};

class ModelRun {
  public:
    explicit ModelRun(FakeDevice::FailureRule rule) : rule_(std::move(rule)) {}

    std::string output;
    std::size_t offered = 0;
    std::size_t failed = 0;
    int trapped = 0;
    Events events;

    void run(const WholeOutput& whole) {
        Label next = Label::main_sequence;
        while (next != Label::done) {
            try {
                next = run_from(next, whole);
            } catch (const Raised& raised) {
                next = dispatch(raised);
            }
        }
    }

  private:
    enum class Label { main_sequence, help_screen, handler, done };

    // An error raised by a statement: its number and the statement.
    struct Raised {
        std::uint16_t code;
        Statement statement;
    };

    FakeDevice::FailureRule rule_;
    std::uint8_t column_ = 1;
    bool in_handler_ = false;

    // Runs the statements from `label` on; returns where the run continues.
    Label run_from(Label label, const WholeOutput& whole) {
        switch (label) {
            case Label::main_sequence:
                print_lines(banner_statements, banner_lines);
                switch (whole.kind) {
                    case WholeOutput::Kind::help:
                        print_lines(help_statements, help_lines);
                        break;
                    case WholeOutput::Kind::result:
                        print_line(whole.result_statement, whole.result_line);
                        break;
                    case WholeOutput::Kind::invalid:
                        // Overflow or Type mismatch: the statement is abandoned before its line.
                        throw Raised{6, Statement::test_for_zero};
                }
                return Label::done;
            case Label::help_screen:
                print_lines(help_statements, help_lines);
                return Label::done;
            case Label::handler:
                print_lines(warning_statements, warning_lines);
                // resume_at: handling ends and the help screen follows.
                in_handler_ = false;
                return Label::help_screen;
            case Label::done:
                break;
        }
        return Label::done;
    }

    Label dispatch(const Raised& raised) {
        if (!in_handler_ && raised.code < 256 && trapped < trap_limit) {
            in_handler_ = true;
            ++trapped;
            events.trapped_device_error |= raised.code != 6;
            return Label::handler;
        }
        events.reported_at_limit |= !in_handler_;
        in_handler_ = false;
        report(raised);
        return Label::done;
    }

    // The device: every byte offered has a position, and the rule decides whether it fails.
    int offer(std::uint8_t byte) {
        const int error = rule_ ? rule_(offered) : 0;
        ++offered;
        if (error != 0) {
            ++failed;
            return error;
        }
        output.push_back(static_cast<char>(byte));
        return 0;
    }

    static std::uint8_t column_after(std::uint8_t column, std::uint8_t b) {
        if (b == 9) {
            return static_cast<std::uint8_t>(((column + 8) & ~7) + 1);
        }
        if (b == 11 || b == 12) {
            return 1;
        }
        return static_cast<std::uint8_t>(column + 1);
    }

    void print_line(Statement statement, std::string_view text) {
        // The line's bytes, each with the column count once it is out.
        struct Byte {
            std::uint8_t value;
            std::uint8_t column_after;
        };
        std::vector<Byte> bytes;
        std::uint8_t column = column_;
        const auto put_char = [&](std::uint8_t b) {
            if (b == 13 || b == 10) {
                // The column is 1 once the LF is out, not before.
                bytes.push_back({13, column});
                bytes.push_back({10, 1});
                column = 1;
                return;
            }
            column = column_after(column, b);
            bytes.push_back({b, column});
        };
        // fits_on_line
        const auto c0 = static_cast<std::uint8_t>(column_ - 1);
        const auto length = static_cast<int>(text.size());
        if (c0 != 0 && (length >= 256 || c0 > line_width || line_width - c0 < length)) {
            put_char(13);
            events.inserted_line_end = true;
        }
        for (const char c : text) {
            put_char(static_cast<std::uint8_t>(c));
        }
        put_char(13);

        for (const Byte& b : bytes) {
            const int error = offer(b.value);
            if (error != 0) {
                const FailureClass& c = failure_class(error);
                if (c.error_number != 0) {
                    throw Raised{c.error_number, statement};
                }
                events.lost_silently = true;
            }
            // A byte lost on a full disk counts like a written one.
            column_ = b.column_after;
        }
    }

    void print_lines(const std::vector<Statement>& statements,
                     const std::vector<std::string>& lines) {
        if (statements.size() != lines.size()) {
            throw std::logic_error("not one statement for each line");
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            print_line(statements[i], lines[i]);
        }
    }

    // The untrapped report; every byte is offered, and one that fails is lost.
    void report(const Raised& raised) {
        const std::string address = statement_address(number_of(raised.statement));
        for (const char c : untrapped_report(message_of(raised.code), address)) {
            offer(static_cast<std::uint8_t>(c));
        }
        events.reported = true;
    }

    static const char* message_of(std::uint16_t code) {
        for (const FailureClass& c : failure_classes) {
            if (c.error_number == code) {
                return c.message;
            }
        }
        return code == 6 ? "Overflow" : "Unprintable error";
    }
};

// ---------------------------------------------------------------------------------------------
// The cases.

struct Scenario {
    const char* name;
    std::string command_text;
    WholeOutput whole;
    // The result line is longer than the line width, so a failure late in it leaves the column
    // past the width and fits_on_line ends the broken line before the handler's empty line.
    bool line_passes_the_width = false;
};

void PrintTo(const Scenario& scenario, std::ostream* os) {
    *os << scenario.name;
}

std::string forty_tabs_and_7() {
    return std::string(40, '\t') + "7";
}
std::string one_blanks_two() {
    return "1" + std::string(100, ' ') + "2";
}

const Scenario scenarios[] = {
    {"HelpScreen", "", {WholeOutput::Kind::help}},
    {"DecimalResult",
     "255",
     {WholeOutput::Kind::result, "255 (decimal) = FFh (hexadecimal)",
      Statement::print_hexadecimal_result}},
    {"HexadecimalResult",
     "ffh",
     {WholeOutput::Kind::result, "&HFF (hexadecimal) = 255 (decimal)",
      Statement::print_decimal_result}},
    {"WarningAndHelpScreen", "1e999", {WholeOutput::Kind::invalid}},
    // 102 bytes of text: blanks inside a decimal number are skipped, so it reads as 12.
    {"ResultLinePastTheWidth",
     one_blanks_two(),
     {WholeOutput::Kind::result, one_blanks_two() + " (decimal) = Ch (hexadecimal)",
      Statement::print_hexadecimal_result},
     true},
    // Forty tabs take the 8-bit column count round past 256: the column is 65 after them.
    {"TabsInTheResultLine",
     forty_tabs_and_7(),
     {WholeOutput::Kind::result, forty_tabs_and_7() + " (decimal) = 7h (hexadecimal)",
      Statement::print_hexadecimal_result},
     true},
};

struct Outcome {
    std::string output;
    std::size_t offered;
    std::size_t failed;
    int trapped;
};

Outcome run_program(const Scenario& scenario, const FakeDevice::FailureRule& rule) {
    FakeDevice device;
    device.failure = rule;
    run_converter(device, scenario.command_text);
    return {device.output, device.position, device.failed_writes,
            talvor::runtime::error_state().trapped_errors};
}

std::string printable(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

// Runs cases of one scenario against the model; counts them and collects the rules they
// exercised.
class Sweep {
  public:
    explicit Sweep(const Scenario& scenario) : scenario_(scenario) {}
    ~Sweep() {
        ::testing::Test::RecordProperty("injected_cases", static_cast<int>(cases_));
        std::printf("[  cases   ] %zu injected failures in %s\n", cases_, scenario_.name);
    }
    Sweep(const Sweep&) = delete;
    Sweep& operator=(const Sweep&) = delete;

    // The model's run for `rule`, which the caller may read further.
    ModelRun model(const FakeDevice::FailureRule& rule) const {
        ModelRun m(rule);
        m.run(scenario_.whole);
        return m;
    }

    // Whether the program agrees with the model for `rule`; reports the first difference.
    bool check(const FakeDevice::FailureRule& rule, const std::string& description) {
        ++cases_;
        const ModelRun expected = model(rule);
        const Outcome actual = run_program(scenario_, rule);
        seen_.trapped_device_error |= expected.events.trapped_device_error;
        seen_.inserted_line_end |= expected.events.inserted_line_end;
        seen_.reported |= expected.events.reported;
        seen_.reported_at_limit |= expected.events.reported_at_limit;
        seen_.lost_silently |= expected.events.lost_silently;
        if (actual.output == expected.output && actual.offered == expected.offered &&
            actual.failed == expected.failed && actual.trapped == expected.trapped) {
            return true;
        }
        ADD_FAILURE() << scenario_.name << ", " << description << ":\n"
                      << "offered " << actual.offered << " (model " << expected.offered
                      << "), failed " << actual.failed << " (model " << expected.failed
                      << "), trapped " << actual.trapped << " (model " << expected.trapped
                      << ")\n--- model:\n"
                      << printable(expected.output) << "\n--- program:\n"
                      << printable(actual.output);
        return false;
    }

    const Events& seen() const { return seen_; }

  private:
    const Scenario& scenario_;
    std::size_t cases_ = 0;
    Events seen_;
};

std::string describe(const char* kind, std::size_t at, const FailureClass& c) {
    return std::string(kind) + " " + std::to_string(at) + ", " + c.name;
}

class EveryOutputFailure : public ::testing::TestWithParam<Scenario> {};

TEST_P(EveryOutputFailure, TheModelGivesTheWholeOutputOnAWorkingDevice) {
    const Scenario& s = GetParam();
    Sweep sweep(s);
    const ModelRun clean = sweep.model(nullptr);
    std::string after_banner;
    switch (s.whole.kind) {
        case WholeOutput::Kind::help:
            after_banner = help;
            break;
        case WholeOutput::Kind::result:
            after_banner = s.whole.result_line + "\r\n";
            break;
        case WholeOutput::Kind::invalid:
            after_banner = warning + help;
            break;
    }
    EXPECT_EQ(clean.output, banner + after_banner);
    EXPECT_TRUE(sweep.check(nullptr, "no failure"));
}

// The failing byte and every later one fail.
TEST_P(EveryOutputFailure, LastingFailureFromEveryByte) {
    const Scenario& s = GetParam();
    Sweep sweep(s);
    const std::size_t length = sweep.model(nullptr).offered;
    for (const FailureClass& c : failure_classes) {
        for (std::size_t at = 0; at <= length; ++at) {
            if (!sweep.check(fail_from(at, c.system_code), describe("lasting from", at, c))) {
                return;
            }
        }
    }
    EXPECT_TRUE(sweep.seen().trapped_device_error);
    EXPECT_TRUE(sweep.seen().reported);
    EXPECT_TRUE(sweep.seen().lost_silently);
    EXPECT_EQ(sweep.seen().inserted_line_end, s.line_passes_the_width);
}

// Only the failing byte fails; later writes succeed.
TEST_P(EveryOutputFailure, SingleFailureAtEveryByte) {
    const Scenario& s = GetParam();
    Sweep sweep(s);
    const std::size_t length = sweep.model(nullptr).offered;
    for (const FailureClass& c : failure_classes) {
        for (std::size_t at = 0; at <= length; ++at) {
            if (!sweep.check(fail_once_at(at, c.system_code), describe("single at", at, c))) {
                return;
            }
        }
    }
    EXPECT_TRUE(sweep.seen().trapped_device_error);
    EXPECT_TRUE(sweep.seen().lost_silently);
    // Only a conversion error puts the handler's lines in the way of a single device failure.
    EXPECT_EQ(sweep.seen().reported, s.whole.kind == WholeOutput::Kind::invalid);
    EXPECT_EQ(sweep.seen().inserted_line_end, s.line_passes_the_width);
}

// The first byte fails, and a second failure falls on every later byte: into the handler's
// lines (the untrapped report, with the address of each of its statements) or after them.
TEST_P(EveryOutputFailure, SecondFailureAtEveryByte) {
    const Scenario& s = GetParam();
    Sweep sweep(s);
    for (const FailureClass& c : failure_classes) {
        const std::size_t length = sweep.model(fail_once_at(0, c.system_code)).offered;
        for (std::size_t at = 1; at <= length; ++at) {
            const FakeDevice::FailureRule rule = [&c, at](std::size_t p) {
                return p == 0 || p == at ? c.system_code : 0;
            };
            if (!sweep.check(rule, describe("first byte and", at, c))) {
                return;
            }
        }
    }
    EXPECT_TRUE(sweep.seen().reported);
    EXPECT_TRUE(sweep.seen().lost_silently);
}

// A device that fails every n-th byte: up to the limit of 8 trapped errors, then the report.
TEST_P(EveryOutputFailure, FailureEveryNBytes) {
    const Scenario& s = GetParam();
    Sweep sweep(s);
    for (const FailureClass& c : failure_classes) {
        for (std::size_t n = 1; n <= 160; ++n) {
            if (!sweep.check(fail_every(n, c.system_code), describe("every", n, c))) {
                return;
            }
        }
        for (std::size_t n : {200, 256, 333, 500, 1000}) {
            if (!sweep.check(fail_every(n, c.system_code), describe("every", n, c))) {
                return;
            }
        }
    }
    EXPECT_TRUE(sweep.seen().reported);
    EXPECT_TRUE(sweep.seen().reported_at_limit);
    EXPECT_TRUE(sweep.seen().lost_silently);
}

INSTANTIATE_TEST_SUITE_P(Outputs, EveryOutputFailure, ::testing::ValuesIn(scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

// Screen output cannot fail: on a terminal every failed write is dropped, no write failure is
// trapped (1E999 gives its one trapped Overflow), and the run ends normally. (Which bytes a
// terminal gets is the screen layer's business.)
TEST(ScreenModeOutputFailures, AreIgnoredAndTheRunEndsNormally) {
    std::size_t cases = 0;
    for (const char* text : {"", "255", "1e999"}) {
        FakeDevice clean;
        clean.stdout_terminal = clean.stdin_terminal = true;
        run_converter(clean, text);
        const std::size_t length = clean.position;
        ASSERT_GT(length, 0u);
        const int conversion_errors = talvor::runtime::error_state().trapped_errors;
        for (const FailureClass& c : failure_classes) {
            std::vector<FakeDevice::FailureRule> rules;
            for (std::size_t at = 0; at <= length; ++at) {
                rules.push_back(fail_from(at, c.system_code));
                rules.push_back(fail_once_at(at, c.system_code));
            }
            for (std::size_t n = 1; n <= 20; ++n) {
                rules.push_back(fail_every(n, c.system_code));
            }
            for (const FakeDevice::FailureRule& rule : rules) {
                ++cases;
                FakeDevice device;
                device.stdout_terminal = device.stdin_terminal = true;
                device.failure = rule;
                run_converter(device, text);
                const talvor::runtime::ErrorState& errors = talvor::runtime::error_state();
                ASSERT_EQ(errors.trapped_errors, conversion_errors) << text << ", " << c.name;
                ASSERT_EQ(errors.error_code, 0) << text << ", " << c.name;
                ASSERT_EQ(device.key_waits, 0) << "no key prompt after a normal end";
                ASSERT_LE(device.output.size(), clean.output.size());
            }
        }
    }
    std::printf("[  cases   ] %zu injected failures in screen mode\n", cases);
}

}  // namespace
}  // namespace talvor_test
