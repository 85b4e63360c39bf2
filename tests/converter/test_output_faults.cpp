// Write failures during a run: trapped errors lead to the warning and the help screen, errors
// inside the handler to the untrapped report, a full disk loses bytes silently, and no failing
// device can keep a run going.
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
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

using talvor::converter::number_of;
using talvor::converter::Statement;

// The address at which an error raised by `statement` is reported.
std::string address_of(Statement statement) {
    return statement_address(number_of(statement));
}

// Offset of the "R" of "TALVOR" in banner line 2: the empty line's CR LF, then "TALVO".
constexpr std::size_t banner_r = 2 + 5;

// A failure of the platform layer that gives "Device I/O error".
const int io_error = device_io_error_code();

bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The name at `text[at]` (lower-case letters, digits, underscores), empty when there is none.
std::string name_at(const std::string& text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && is_name_character(text[end])) {
        ++end;
    }
    return text.substr(at, end - at);
}

// The text of the file at `path`; empty when it cannot be read (the test then fails on it).
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A report's address is the statement's number, and the numbers count from 1 in source order
// with no gap: the addresses that a report gives stay the same from build to build, and README
// tells users so. The order is the converter's own: the statements named by Statement:: in its
// sources, the main sequence, help_screen and invalid_value_handler (driver.cpp), then
// convert_number (convert_number.cpp); the numbers are those that statements.hpp gives the
// names. Every statement of statements.hpp is in the sources once.
TEST(ReportAddresses, StatementsAreNumberedFromOneInSourceOrder) {
    const std::string folder = TALVOR_CONVERTER_SOURCE_DIR;
    std::map<std::string, unsigned> numbers;
    {
        // Each enumerator on a line of its own: "    name = number,".
        std::istringstream header(file_text(folder + "/statements.hpp"));
        for (std::string line; std::getline(header, line);) {
            const std::size_t start = line.find_first_not_of(' ');
            const std::string name = start == std::string::npos ? "" : name_at(line, start);
            const std::size_t equals = start + name.size();
            if (name.empty() || line.compare(equals, 3, " = ") != 0 || line.back() != ',') {
                continue;
            }
            const std::string number = line.substr(equals + 3, line.size() - equals - 4);
            ASSERT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << line;
            EXPECT_TRUE(numbers.emplace(name, std::stoul(number)).second)
                << name << " is named twice";
        }
    }
    ASSERT_GE(numbers.size(), banner_rows.size() + help_rows.size() + warning_rows.size())
        << "statements.hpp: fewer statements than the fixed lines";

    std::vector<std::string> in_source_order;
    const std::string use = "Statement::";
    for (const char* file : {"/driver.cpp", "/convert_number.cpp"}) {
        const std::string source = file_text(folder + file);
        ASSERT_FALSE(source.empty()) << folder << file;
        for (std::size_t at = source.find(use); at != std::string::npos;
             at = source.find(use, at + 1)) {
            in_source_order.push_back(name_at(source, at + use.size()));
        }
    }

    ASSERT_EQ(in_source_order.size(), numbers.size())
        << "each statement of statements.hpp is used once in the converter's sources";
    ASSERT_EQ(std::set<std::string>(in_source_order.begin(), in_source_order.end()).size(),
              numbers.size())
        << "a statement is used twice in the converter's sources";
    unsigned expected = 1;
    for (const std::string& name : in_source_order) {
        const auto found = numbers.find(name);
        ASSERT_NE(found, numbers.end()) << name << " is no statement of statements.hpp";
        EXPECT_EQ(found->second, expected) << "statement " << expected << " in source order is "
                                           << name << ", numbered " << found->second;
        ++expected;
    }
}

TEST(OutputFaults, HelpScreenArrivesWholeOnAWorkingDevice) {
    FakeDevice device;
    EXPECT_EQ(run_converter(device, ""), banner + help);
    EXPECT_EQ(device.write_calls, banner_rows.size() + help_rows.size())
        << "one write call per line";
}

TEST(OutputFaults, BannerFailureIsTrappedAndTheHandlerLineEndFinishesTheBrokenLine) {
    FakeDevice device;
    device.failure = fail_once_at(banner_r, io_error);
    // The handler's empty line fits on the broken line, so it only ends it.
    EXPECT_EQ(run_converter(device, ""), "\r\nTALVO" + warning + help);
    EXPECT_EQ(talvor::runtime::error_state().trapped_errors, 1);
}

TEST(OutputFaults, FailureInsideTheHandlerGivesTheUntrappedReport) {
    FakeDevice device;
    // First byte of "Please re-enter": past the failed byte, the CR LF and the first warning line.
    const std::size_t warning_2 = banner_r + 1 + 2 + 38 + 2;
    device.failure = [=](std::size_t p) { return p == banner_r || p == warning_2 ? io_error : 0; };
    const std::string expected =
        "\r\nTALVO\r\nThe value you entered was not valid...\r\n" +
        untrapped_report("Device I/O error", address_of(Statement::print_warning_re_enter));
    EXPECT_EQ(run_converter(device, ""), expected);
}

TEST(OutputFaults, FailureCodesGiveTheirErrorMessages) {
    struct Case {
        int error;
        std::string name;
        const char* message;
    };
    std::vector<Case> cases;
    for (const FailureClass& c : layer_failure_classes()) {
        if (c.error_number != 0) {
            ASSERT_NE(c.message, nullptr) << c.name << " gives error " << c.error_number;
            cases.push_back({c.system_code, c.name, c.message});
        }
    }
    ASSERT_GE(cases.size(), 3u);
    // A write of a non-empty block that returns 0 makes no progress and reports no error.
    cases.push_back({FakeDevice::writes_nothing, "a write that returns 0", "Device I/O error"});
    for (const Case& c : cases) {
        FakeDevice device;
        // The banner fails, then the handler's first line fails too.
        device.failure = [&](std::size_t p) {
            return p == banner_r || p == banner_r + 1 ? c.error : 0;
        };
        EXPECT_EQ(
            run_converter(device, ""),
            "\r\nTALVO" +
                untrapped_report(c.message, address_of(Statement::print_warning_empty_line_before)))
            << c.name;
    }
}

TEST(OutputFaults, LastingFailureEndsTheRunWithoutLooping) {
    FakeDevice device;
    device.failure = fail_from(banner_r, io_error);
    EXPECT_EQ(run_converter(device, ""), "\r\nTALVO");
    // Banner write, handler write, then one failed attempt for each byte of the report.
    EXPECT_LT(device.write_calls, 200u);
}

TEST(OutputFaults, DeviceFailingEveryHundredBytesEndsAfterEightTrappedErrors) {
    FakeDevice device;
    device.failure = fail_every(100, io_error);
    const std::string out = run_converter(device, "");
    EXPECT_EQ(talvor::runtime::error_state().trapped_errors, talvor::runtime::max_trapped_errors);
    EXPECT_LT(device.write_calls, 2000u);
    EXPECT_NE(out.find(" in line No line number in module TALVOR   at address 0000:"),
              std::string::npos);
}

TEST(OutputFaults, FullDiskLosesTheByteAndOutputGoesOn) {
    int full_disk_codes = 0;
    for (const FailureClass& c : layer_failure_classes()) {
        if (c.error_number != 0) {
            continue;
        }
        ++full_disk_codes;
        FakeDevice device;
        device.failure = fail_once_at(banner_r, c.system_code);
        std::string expected = banner + help;
        expected.erase(banner_r, 1);
        EXPECT_EQ(run_converter(device, ""), expected) << c.name;
        EXPECT_EQ(talvor::runtime::error_state().trapped_errors, 0) << c.name;
    }
    EXPECT_GE(full_disk_codes, 2);
}

TEST(OutputFaults, DiskThatIsAlwaysFullWritesNothingAndEndsNormally) {
    FakeDevice device;
    const std::optional<int> full =
        failure_code_with(talvor::runtime::platform::FailureOutcome::lost);
    ASSERT_TRUE(full);
    device.failure = fail_from(0, *full);
    EXPECT_EQ(run_converter(device, "/?"), "");
    EXPECT_EQ(device.failed_writes, (banner + help).size());
}

TEST(OutputFaults, InterruptedAndBusyWritesLoseNothing) {
    FakeDevice device;
    if (!device.interrupted_code || !device.busy_code) {
        GTEST_SKIP() << "the platform layer has no interrupted or busy writes";
    }
    device.eintr_first = 3;
    device.eagain_first = 2;
    EXPECT_EQ(run_converter(device, ""), banner + help);
    EXPECT_EQ(device.waits, 2);
}

}  // namespace
}  // namespace talvor_test
