// A terminal that hangs up while the program is writing to it, output stopped by Ctrl-S: the
// program, its session leader, is sent SIGHUP and its blocked write fails. The run still ends
// with exit status 0 and writes nothing to standard error, with blocking and non-blocking
// output alike, for a short run and for the longest one (the warning and the help screen).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal/pty_run.hpp"

namespace {

using talvor_test::run_hung_up_on_pty;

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

}  // namespace
