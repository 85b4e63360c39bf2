// The key prompt after an untrapped error, in a real terminal (tmux): when it appears, that it
// waits for one key, and that the terminal's settings are the same after the run as before.
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "tests/support/screen_test_module.hpp"
#include "tests/terminal/terminal_test_support.hpp"

namespace talvor_test {
namespace {

using Rows = std::vector<std::string>;

constexpr const char* prompt = "Hit any key to return to system";

// The rows of the run up to the prompt: the module's line, its handler's line, the report.
Rows report_rows(const std::string& first_row) {
    return {first_row, screen_test::handler_line, "", screen_test::untrapped_report};
}

std::vector<std::string> untrapped_command() {
    return lines_command({"first"}, true);
}

// SIGQUIT's own action dumps core; the runs (children of the tmux server that this process
// starts) inherit the limit, so none lands in the test's folder. False if it cannot be set.
bool no_core_dumps() {
    rlimit core{};
    if (::getrlimit(RLIMIT_CORE, &core) != 0) {
        return false;
    }
    core.rlim_cur = 0;
    return ::setrlimit(RLIMIT_CORE, &core) == 0;
}

// Shows that the command still waits: it has not ended a while after it began to wait. The
// wait is a negative check, so it cannot poll; the key wait began before it started.
void expect_still_waiting(TerminalRun& run) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(run.command_ended());
    EXPECT_FALSE(run.reads_lines());
}

TEST(TerminalKeyPrompt, WaitsForOneKeyWithKeysTypedBeforeItDiscarded) {
    TALVOR_REQUIRE_TMUX();
    TerminalRun run(untrapped_command(), {.typed_ahead = "abc", .read_leftover_input = true});
    ASSERT_TRUE(run.wait_for_text(prompt));
    ASSERT_TRUE(run.wait_for_key_wait());
    expect_still_waiting(run);  // "abc" did not end the wait
    run.send_keys({"x"});
    ASSERT_TRUE(run.wait_finished());
    EXPECT_EQ(run.exit_status(), 0);
    Rows expected = report_rows("abcfirst");  // the terminal echoed the keys typed ahead
    expected.insert(expected.end(), {"", prompt});
    EXPECT_EQ(run.command_rows(), expected);  // the key is not echoed
    EXPECT_EQ(run.settings_after(), run.settings_before());
    EXPECT_EQ(run.leftover_input(), "");
}

TEST(TerminalKeyPrompt, AnyKeyEndsTheWaitAndNothingOfItIsLeftBehind) {
    TALVOR_REQUIRE_TMUX();
    // Ctrl-C and Ctrl-\ are keys here, not signals; an arrow and a function key send several
    // bytes; keys that arrive together (a paste) end the wait as one, and all of them go.
    const std::vector<std::vector<std::string>> keys = {
        {"Enter"}, {"C-c"}, {"C-\\"}, {"Up"}, {"F5"}, {"-l", std::string(40, 'k')}};
    for (const std::vector<std::string>& key : keys) {
        const std::string name = key.back().substr(0, 8);
        TerminalRun run(untrapped_command(), {.read_leftover_input = true});
        ASSERT_TRUE(run.wait_for_key_wait()) << name;
        run.send_keys(key);
        ASSERT_TRUE(run.wait_finished()) << name;
        EXPECT_EQ(run.exit_status(), 0) << name;
        EXPECT_EQ(run.settings_after(), run.settings_before()) << name;
        EXPECT_EQ(run.leftover_input(), "") << name;
    }
}

// Each signal that another process or a hang-up can send ends the wait with the settings put
// back, then takes its own action: the shell sees 128 plus its number.
TEST(TerminalKeyPrompt, SignalThatEndsTheWaitLeavesTheSettingsAsTheyWere) {
    TALVOR_REQUIRE_TMUX();
    ASSERT_TRUE(no_core_dumps());
    const struct {
        int number;
        const char* name;
    } signals[] = {
        {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}, {SIGQUIT, "SIGQUIT"}};
    for (const auto& signal : signals) {
        SCOPED_TRACE(signal.name);
        TerminalRun run(untrapped_command());
        ASSERT_TRUE(run.wait_for_key_wait());
        run.send_signal(signal.number);
        ASSERT_TRUE(run.wait_finished());
        EXPECT_EQ(run.exit_status(), 128 + signal.number);
        EXPECT_EQ(run.settings_after(), run.settings_before());
        EXPECT_TRUE(run.reads_lines());
    }
}

// A signal that the run was started with ignored (nohup, a background job of a script) stays
// ignored during the wait: it does not end the run, which waits on and ends on a key with status
// 0 and the settings put back. An ignored signal is dropped when it is sent, so once kill has
// returned it can no longer end the run; one that is caught is pending by then and ends the run
// before it can read the key.
TEST(TerminalKeyPrompt, SignalThatTheRunInheritedAsIgnoredLeavesItWaiting) {
    TALVOR_REQUIRE_TMUX();
    ASSERT_TRUE(no_core_dumps());  // in case SIGQUIT did end the run
    const struct {
        const char* ignored;  // by the shell's names
        std::vector<int> sent;
    } cases[] = {
        {"HUP", {SIGHUP}},
        {"INT", {SIGINT}},
        {"HUP INT", {SIGHUP, SIGINT}},
        {"TERM QUIT", {SIGTERM, SIGQUIT}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("ignored: ") + c.ignored);
        TerminalRun run(untrapped_command(), {.ignored_signals = c.ignored});
        ASSERT_TRUE(run.wait_for_key_wait());
        for (const int signal_number : c.sent) {
            run.send_signal(signal_number);
        }
        run.send_keys({"x"});
        ASSERT_TRUE(run.wait_finished());
        EXPECT_EQ(run.exit_status(), 0);
        Rows expected = report_rows("first");
        expected.insert(expected.end(), {"", prompt});
        EXPECT_EQ(run.command_rows(), expected);
        EXPECT_EQ(run.settings_after(), run.settings_before());
    }
}

TEST(TerminalKeyPrompt, DoesNotAppearUnlessBothHandlesAreTerminals) {
    TALVOR_REQUIRE_TMUX();
    const struct {
        const char* what;
        TerminalOptions options;
    } cases[] = {
        {"input from /dev/null", {.stdin_from_null = true}},
        {"output into a pipe", {.stdout_to_pipe = true}},
    };
    for (const auto& c : cases) {
        TerminalRun run(untrapped_command(), c.options);
        // No key is sent: the run ends by itself.
        ASSERT_TRUE(run.wait_finished()) << c.what;
        EXPECT_EQ(run.exit_status(), 0) << c.what;
        EXPECT_EQ(run.command_rows(), report_rows("first")) << c.what;
        EXPECT_EQ(run.settings_after(), run.settings_before()) << c.what;
    }
}

TEST(TerminalKeyPrompt, ConverterEndsWithoutAPromptOnATerminal) {
    TALVOR_REQUIRE_TMUX();
    for (const char* text : {"", "255", "1e999"}) {
        TerminalRun run(talvor_command({text}));
        ASSERT_TRUE(run.wait_finished()) << text;
        EXPECT_EQ(run.exit_status(), 0) << text;
        for (const std::string& row : run.screen()) {
            EXPECT_EQ(row.find(prompt), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace talvor_test
