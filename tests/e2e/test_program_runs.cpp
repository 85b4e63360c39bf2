// The real binary: help, banner and fault behaviour in stream mode, exact bytes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/expected_output.hpp"
#include "tests/support/run_binary.hpp"

namespace talvor_test {
namespace {

void expect_clean_exit(const RunResult& r) {
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.error_output, "") << "the program writes to standard output only";
}

// The three whole outputs, with the arguments that give them.
struct WholeRun {
    std::vector<std::string> args;
    std::string output;
};
const std::vector<WholeRun> whole_runs = {
    {{}, banner + help},
    {{"255"}, banner + "255 (decimal) = FFh (hexadecimal)\r\n"},
    {{"1e999"}, banner + warning + help},
};

TEST(ProgramRuns, HelpRequestsPrintBannerAndHelpScreen) {
    const std::vector<std::vector<std::string>> requests = {
        {}, {""}, {"   "}, {"/?"}, {" /? "}, {"", "/?", ""}, {"  ", "  "},
    };
    for (const auto& args : requests) {
        for (Output output : {Output::pipe, Output::file}) {
            const RunResult r = run_talvor(args, output);
            expect_clean_exit(r);
            EXPECT_EQ(r.output, banner + help) << ::testing::PrintToString(args);
        }
    }
}

TEST(ProgramRuns, OptionLikeTextsAreNotHelpRequests) {
    for (const char* text : {"-h", "--help", "--version", "/H", "-/?", "/??"}) {
        const RunResult r = run_talvor({text});
        expect_clean_exit(r);
        EXPECT_EQ(r.output.compare(0, banner.size(), banner), 0) << text;
        EXPECT_EQ(r.output.find("Syntax:"), std::string::npos) << text;
    }
}

// Every write fails: with ENOSPC on /dev/full and EFBIG under the file-size limit (lost
// silently), EBADF on a closed or read-only handle and EPIPE without a reader (trapped, then
// reported with the report's own failures ignored). On a terminal that has hung up isatty says
// no, so the run takes the stream path, and every write fails with EIO.
TEST(ProgramRuns, FailingOutputEndsWithStatusZeroAndNoSignal) {
    for (Output output : {Output::dev_full, Output::closed, Output::read_only, Output::reader_gone,
                          Output::file_size_zero, Output::hung_up_terminal}) {
        for (const WholeRun& run : whole_runs) {
            const RunResult r = run_talvor(run.args, output);
            expect_clean_exit(r);
            EXPECT_EQ(r.output, "");
        }
    }
}

// Under a file-size limit the bytes up to the limit arrive, and every later one is lost
// silently (EFBIG), as on a disk that becomes full: no error is trapped, so nothing but the
// first bytes of the whole output is in the file.
TEST(ProgramRuns, FileSizeLimitKeepsTheBytesBelowIt) {
    for (const WholeRun& run : whole_runs) {
        const RunResult r = run_talvor(run.args, Output::file_size_limited);
        expect_clean_exit(r);
        EXPECT_EQ(r.output, run.output.substr(0, file_size_limit));
    }
}

// A non-blocking pipe that is full when the run starts: the program waits until the reader
// makes room, and the whole output arrives.
TEST(ProgramRuns, FullNonBlockingPipeIsWaitedForAndNothingIsLost) {
    for (const WholeRun& run : whole_runs) {
        const RunResult r = run_talvor(run.args, Output::full_nonblocking_pipe);
        expect_clean_exit(r);
        EXPECT_TRUE(r.waited_for_the_reader);
        EXPECT_EQ(r.output, run.output);
    }
}

}  // namespace
}  // namespace talvor_test
