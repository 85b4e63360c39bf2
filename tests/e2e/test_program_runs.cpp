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
}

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

TEST(ProgramRuns, FailingOutputEndsWithStatusZeroAndNoSignal) {
    for (Output output : {Output::dev_full, Output::closed, Output::read_only, Output::reader_gone,
                          Output::file_size_zero}) {
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{}, {"255"}, {"1e999"}}) {
            const RunResult r = run_talvor(args, output);
            expect_clean_exit(r);
            EXPECT_EQ(r.output, "");
        }
    }
}

}  // namespace
}  // namespace talvor_test
