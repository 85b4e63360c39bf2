// A terminal that hangs up while the program is writing to it, output stopped by Ctrl-S: the
// program, its session leader, is sent SIGHUP and its blocked write fails. The run still ends
// with exit status 0 and writes nothing to standard error, with blocking and non-blocking
// output alike, for a short run and for the longest one (the warning and the help screen).
// And a hang-up while the run is held by ptrace at a known point of its start: at main (after the
// C library's start-up and the constructors) it ends the run with status 0; right after exec,
// before the C library's start-up, it ends the run by SIGHUP, as it ends any program.
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal/pty_run.hpp"

namespace {

using talvor_test::run_hung_up_on_pty;
using talvor_test::run_hung_up_while_stopped;
using talvor_test::StopPoint;

TEST(TerminalHangUp, OutputStoppedThenTheTerminalClosedEndsTheRunWithStatusZero) {
    const std::vector<std::vector<std::string>> runs = {{"255"}, {"40000%"}};
    for (const bool nonblocking : {false, true}) {
        for (const auto& args : runs) {
            SCOPED_TRACE((nonblocking ? "non-blocking output, talvor " : "talvor ") + args[0]);
            const talvor_test::HangUpRun run = run_hung_up_on_pty(args, nonblocking);
            ASSERT_TRUE(run.output_stopped);
            EXPECT_TRUE(run.blocked_before_hang_up);
            EXPECT_FALSE(run.hung);
            EXPECT_EQ(run.signal, 0);
            EXPECT_EQ(run.exit_status, 0);
            EXPECT_EQ(run.error_output, "");
        }
    }
}

TEST(TerminalHangUp, AHangUpWhileTheRunIsHeldAtMainEndsItWithStatusZero) {
    const struct {
        const char* what;
        StopPoint point;
        int signal;  // what ends the run: 0 for an exit with status 0
    } cases[] = {
        // Before the C library's start-up the signal's default action is still in force: the
        // case shows that the hang-up reaches the held run.
        {"at exec", StopPoint::exec, SIGHUP},
        {"at main", StopPoint::main, 0},
    };
    for (const auto& c : cases) {
        for (const char* text : {"255", "40000%"}) {
            SCOPED_TRACE(std::string(c.what) + ", talvor " + text);
            const talvor_test::StoppedHangUpRun run = run_hung_up_while_stopped({text}, c.point);
            if (!run.skipped.empty()) {
                GTEST_SKIP() << run.skipped;
            }
            EXPECT_FALSE(run.hung);
            EXPECT_EQ(run.signal, c.signal);
            EXPECT_EQ(run.exit_status, c.signal == 0 ? 0 : -1);
            EXPECT_EQ(run.error_output, "");
        }
    }
}

}  // namespace
