// The write-failure rules as README.md ("On Linux") and the manual page (DIAGNOSTICS) state
// them, against the POSIX layer's own table (read through platform::known_write_failures and
// platform::classify_write_failure): the sentences are composed from the table, its codes
// grouped by what a write that fails with them leads to, in the table's order, and each must
// stand in the document as composed (its line breaks aside). A code moved to another outcome in
// the table, or in one document only, fails here.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "error/messages.hpp"
#include "runtime/platform.hpp"
#include "tests/docs/document_text.hpp"

namespace {

namespace platform = talvor::runtime::platform;
using platform::FailureOutcome;
using platform::WriteFailure;

bool same_failure(const WriteFailure& a, const WriteFailure& b) {
    return a.outcome == b.outcome && a.error_number == b.error_number;
}

// The codes of the layer's table that lead to one failure, by name, in the table's order.
struct FailureGroup {
    WriteFailure failure;
    std::vector<std::string> names;
};

// What a code that the table does not name leads to: the general rule of the layer.
WriteFailure other_failure() {
    int unnamed = 0x7FFF;
    for (bool named = true; named;) {
        named = false;
        for (const platform::NamedError& known : platform::known_write_failures()) {
            if (known.code == unnamed) {
                named = true;
                ++unnamed;
            }
        }
    }
    return platform::classify_write_failure(unnamed);
}

// The table's codes grouped by their failure, the groups in the order of their first code; the
// codes that lead to what any other code leads to are in no group.
std::vector<FailureGroup> failure_groups() {
    const WriteFailure other = other_failure();
    std::vector<FailureGroup> groups;
    for (const platform::NamedError& known : platform::known_write_failures()) {
        const WriteFailure failure = platform::classify_write_failure(known.code);
        if (same_failure(failure, other)) {
            continue;
        }
        FailureGroup* group = nullptr;
        for (FailureGroup& g : groups) {
            if (same_failure(g.failure, failure)) {
                group = &g;
            }
        }
        if (group == nullptr) {
            groups.push_back({failure, {}});
            group = &groups.back();
        }
        group->names.emplace_back(known.name);
    }
    return groups;
}

// The names of the codes that lead to `outcome` (not a run-time error).
std::vector<std::string> names_with(FailureOutcome outcome) {
    for (const FailureGroup& group : failure_groups()) {
        if (group.failure.outcome == outcome) {
            return group.names;
        }
    }
    return {};
}

// "A, B, C" for a list in parentheses; "A, B and C" in running text.
std::string listed(const std::vector<std::string>& names, const std::string& last_separator) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            out += i + 1 == names.size() ? last_separator : ", ";
        }
        out += names[i];
    }
    return out;
}

std::string error_text(std::uint16_t number) {
    const char* text = talvor::message_text(talvor::message_number::of_error(number));
    return text == nullptr ? "(no text for error " + std::to_string(number) + ")" : text;
}

// Whether a closed pipe (EPIPE) leads to what any other code leads to.
bool closed_pipe_is_other_failure() {
    for (const platform::NamedError& known : platform::known_write_failures()) {
        if (std::string(known.name) == "EPIPE") {
            return same_failure(platform::classify_write_failure(known.code), other_failure());
        }
    }
    return true;  // not named: it is any other code
}

void expect_stated(const std::string& document, const std::string& sentence) {
    const std::string text = talvor_test::squeeze_blanks(talvor_test::read_document(document));
    if (text.find(sentence) == std::string::npos) {
        ADD_FAILURE() << document
                      << " does not state the layer's rule, which reads, composed from the "
                      << "table:\n  " << sentence;
    }
}

class WriteFailuresInTheDocuments : public testing::Test {
  protected:
    void SetUp() override {
#ifndef __linux__
        GTEST_SKIP() << "README.md and the manual page state the rules of the layer on Linux";
#endif
        ASSERT_EQ(other_failure().outcome, FailureOutcome::run_time_error);
    }
};

TEST_F(WriteFailuresInTheDocuments, TheReadmeStatesWhatIsRetriedAndWaitedFor) {
    expect_stated("README.md",
                  "interrupted writes (" + listed(names_with(FailureOutcome::retry), ", ") +
                      ") retried, and a non-blocking output that is full (" +
                      listed(names_with(FailureOutcome::wait_writable), ", ") + ") is waited for");
}

TEST_F(WriteFailuresInTheDocuments, TheReadmeStatesEachRunTimeError) {
    std::string sentence = "Write failures become run-time errors: ";
    for (const FailureGroup& group : failure_groups()) {
        if (group.failure.outcome == FailureOutcome::run_time_error) {
            sentence += listed(group.names, " and ") +
                        (group.names.size() == 1 ? " gives " : " give ") +
                        std::to_string(group.failure.error_number) + " \"" +
                        error_text(group.failure.error_number) + "\"; ";
        }
    }
    const WriteFailure other = other_failure();
    sentence += "every other failure gives " + std::to_string(other.error_number) + " \"" +
                error_text(other.error_number) + "\".";
    expect_stated("README.md", sentence);
}

TEST_F(WriteFailuresInTheDocuments, TheReadmeStatesWhatIsLost) {
    expect_stated("README.md", "A full disk (" + listed(names_with(FailureOutcome::lost), ", ") +
                                   ") loses the failing byte silently and output goes on.");
}

TEST_F(WriteFailuresInTheDocuments, TheManualPageStatesEachRunTimeError) {
    std::vector<std::string> items;
    for (const FailureGroup& group : failure_groups()) {
        if (group.failure.outcome == FailureOutcome::run_time_error) {
            items.push_back(".B \"" + error_text(group.failure.error_number) + "\" (" +
                            listed(group.names, ", ") + ")");
        }
    }
    items.push_back(".B \"" + error_text(other_failure().error_number) + "\" (every other failure" +
                    (closed_pipe_is_other_failure() ? ", also a closed pipe" : "") + ")");
    expect_stated("docs/talvor.1", "a refused write gives " + listed(items, " or ") + ".");
}

TEST_F(WriteFailuresInTheDocuments, TheManualPageStatesWhatIsLostRetriedAndWaitedFor) {
    expect_stated("docs/talvor.1", "A full disk (" +
                                       listed(names_with(FailureOutcome::lost), ", ") +
                                       ") loses the failing byte silently and output goes on.");
    expect_stated("docs/talvor.1", "An interrupted write (" +
                                       listed(names_with(FailureOutcome::retry), ", ") +
                                       ") is made again, and a non-blocking output that is full (" +
                                       listed(names_with(FailureOutcome::wait_writable), ", ") +
                                       ") is waited for: nothing is lost.");
}

}  // namespace
