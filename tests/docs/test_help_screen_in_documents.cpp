// The banner, the help screen and the warning as README.md and the manual page show them,
// against the tests' rows of the converter's fixed lines (tests/support/expected_output.hpp),
// which the in-memory and end-to-end suites hold to the program's own output. A line of the help
// screen changed in one place only fails here or there.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/docs/document_text.hpp"
#include "tests/support/expected_output.hpp"

namespace {

using talvor_test::lines_of;
using talvor_test::read_document;
using talvor_test::squeeze_blanks;

// The lines of README.md's fenced blocks that begin with `$ talvor`: each block without its
// fences, the command line first.
std::vector<std::vector<std::string>> readme_runs() {
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> block;
    bool in_block = false;
    for (const std::string& line : lines_of(read_document("README.md"))) {
        if (line.starts_with("```")) {
            if (in_block && !block.empty() && block.front().starts_with("$ talvor")) {
                runs.push_back(block);
            }
            in_block = !in_block;
            block.clear();
        } else if (in_block) {
            block.push_back(line);
        }
    }
    return runs;
}

// Whether README's `shown` line is the program's `line`: the same text, or "(empty line)" for an
// empty one (the README marks the empty line that opens a run so that it is seen).
bool shows(const std::string& shown, const std::string& line) {
    return shown == line || (line.empty() && shown == "(empty line)");
}

void expect_readme_lines(const std::vector<std::string>& shown,
                         const std::vector<std::string>& expected, const std::string& what) {
    ASSERT_EQ(shown.size(), expected.size()) << what << " has another number of lines";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(shows(shown[i], expected[i]))
            << what << ", line " << i + 1 << ":\n  README.md: \"" << shown[i]
            << "\"\n  the program: \"" << expected[i] << "\"";
    }
}

TEST(HelpScreenInTheReadme, EveryRunShownBeginsWithTheBanner) {
    const auto runs = readme_runs();
    ASSERT_FALSE(runs.empty()) << "README.md shows no run of talvor";
    for (const auto& run : runs) {
        ASSERT_GT(run.size(), talvor_test::banner_lines.size()) << run.front();
        const std::vector<std::string> banner(run.begin() + 1,
                                              run.begin() + 1 + talvor_test::banner_lines.size());
        expect_readme_lines(banner, talvor_test::banner_lines,
                            "the banner of `" + run.front() + "`");
    }
}

TEST(HelpScreenInTheReadme, TheRunWithoutANumberShowsTheBannerAndTheHelpScreen) {
    int found = 0;
    for (const auto& run : readme_runs()) {
        if (run.front() != "$ talvor") {
            continue;
        }
        ++found;
        std::vector<std::string> expected = talvor_test::banner_lines;
        expected.insert(expected.end(), talvor_test::help_lines.begin(),
                        talvor_test::help_lines.end());
        expect_readme_lines({run.begin() + 1, run.end()}, expected, "`$ talvor` in README.md");
    }
    EXPECT_EQ(found, 1) << "README.md should show the run without a number once";
}

// The text that the roff source `line` of an example (.EX) prints: the escapes that the manual
// page writes decoded, and any other one reported, so that an unknown escape cannot make a line
// pass by chance.
std::string roff_example_text(const std::string& line) {
    static const std::array<std::pair<std::string, std::string>, 5> escapes = {{
        {"\\&", ""},
        {"\\-", "-"},
        {"\\(aq", "'"},
        {"\\(dq", "\""},
        {"\\e", "\\"},
    }};
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] != '\\') {
            out += line[i++];
            continue;
        }
        bool known = false;
        for (const auto& [escape, text] : escapes) {
            if (line.compare(i, escape.size(), escape) == 0) {
                out += text;
                i += escape.size();
                known = true;
                break;
            }
        }
        if (!known) {
            ADD_FAILURE() << "docs/talvor.1: an escape this check does not know in \"" << line
                          << "\"";
            return line;
        }
    }
    return out;
}

// The manual page's lines from the line `heading` on: the text before the first example
// (squeezed to single blanks) and the example's printed lines.
struct ManualExample {
    std::string lead;
    std::vector<std::string> lines;
};

ManualExample manual_example_after(const std::string& heading) {
    const std::vector<std::string> lines = lines_of(read_document("docs/talvor.1"));
    ManualExample example;
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != heading) {
        ++i;
    }
    if (i == lines.size()) {
        ADD_FAILURE() << "docs/talvor.1 has no line \"" << heading << "\"";
        return example;
    }
    for (++i; i < lines.size() && lines[i] != ".EX"; ++i) {
        example.lead += lines[i] + "\n";
    }
    example.lead = squeeze_blanks(example.lead);
    for (++i; i < lines.size() && lines[i] != ".EE"; ++i) {
        EXPECT_FALSE(lines[i].starts_with("."))
            << "docs/talvor.1: a request in an example: " << lines[i];
        example.lines.push_back(roff_example_text(lines[i]));
    }
    EXPECT_LT(i, lines.size()) << "docs/talvor.1: the example after " << heading << " has no .EE";
    return example;
}

void expect_manual_lines(const ManualExample& example, const std::vector<std::string>& expected,
                         const std::string& what) {
    ASSERT_EQ(example.lines.size(), expected.size()) << what << " has another number of lines";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(example.lines[i], expected[i]) << what << ", line " << i + 1;
    }
}

// The count of lines as the manual page writes it in words.
std::string count_in_words(std::size_t count) {
    static const std::array<const char*, 16> words = {
        "no",    "one",  "two", "three",  "four",   "five",     "six",      "seven",
        "eight", "nine", "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen"};
    return count < words.size() ? words[count] : std::to_string(count);
}

TEST(HelpScreenInTheManualPage, TheBannerIsTheProgramsBanner) {
    expect_manual_lines(manual_example_after(".SH OUTPUT"), talvor_test::banner_lines,
                        "the banner in docs/talvor.1");
}

TEST(HelpScreenInTheManualPage, TheHelpScreenIsTheProgramsHelpScreen) {
    const ManualExample help = manual_example_after(".B The help screen");
    expect_manual_lines(help, talvor_test::help_lines, "the help screen in docs/talvor.1");
    ASSERT_FALSE(talvor_test::help_lines.empty());
    ASSERT_TRUE(talvor_test::help_lines.back().empty()) << "the help screen's last line";
    const std::string count =
        count_in_words(talvor_test::help_lines.size()) + " lines, the last one empty";
    EXPECT_NE(help.lead.find(count), std::string::npos)
        << "docs/talvor.1 should say \"" << count << "\" of the help screen, not: " << help.lead;
}

TEST(HelpScreenInTheManualPage, TheWarningIsTheProgramsWarning) {
    const ManualExample warning = manual_example_after(".B The warning");
    expect_manual_lines(warning, talvor_test::warning_lines, "the warning in docs/talvor.1");
    const std::string count =
        count_in_words(talvor_test::warning_lines.size()) + " lines and then the help screen";
    EXPECT_NE(warning.lead.find(count), std::string::npos)
        << "docs/talvor.1 should say \"" << count << "\" of the warning, not: " << warning.lead;
}

// README.md and the manual page show the report of a failure while the warning is written: a
// device error at the warning's first line of text. Its address is that statement's number,
// which moves when a statement is added before it (a new line of the help screen).
TEST(ReportInTheDocuments, NamesTheAddressOfTheWarningsFirstLineOfText) {
    std::string report = talvor_test::untrapped_report(
        "Device I/O error", talvor_test::statement_address(talvor::converter::number_of(
                                talvor_test::Statement::print_warning_not_valid)));
    report = report.substr(2, report.size() - 4);  // without the line ends around it
    for (const char* document : {"README.md", "docs/talvor.1"}) {
        int shown = 0;
        for (const std::string& line : lines_of(read_document(document))) {
            if (line.find(" at address 0000:") != std::string::npos) {
                ++shown;
                EXPECT_EQ(line, report) << document;
            }
        }
        EXPECT_EQ(shown, 1) << document << " should show the report once";
    }
}

}  // namespace
