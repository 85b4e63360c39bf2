// Write failures during a run: trapped errors lead to the warning and the help screen, errors
// inside the handler to the untrapped report, a full disk loses bytes silently, and no failing
// device can keep a run going.
#include <cstdint>
#include <optional>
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

// A report's address is the statement's number, and the numbers count from 1 in source order
// (the main sequence, help_screen, invalid_value_handler, convert_number) with no gap: the
// addresses that a report gives stay the same from build to build.
TEST(ReportAddresses, StatementsAreNumberedFromOneInSourceOrder) {
    const Statement in_source_order[] = {
        Statement::set_version_text,
        Statement::set_error_trap,
        Statement::print_banner_empty_line,
        Statement::print_banner_version,
        Statement::print_banner_title,
        Statement::print_banner_origin,
        Statement::read_probe_text,
        Statement::test_for_help_request,
        Statement::print_help_syntax,
        Statement::print_help_empty_line_after_syntax,
        Statement::print_help_what_n_is,
        Statement::print_help_empty_line_after_what_n_is,
        Statement::print_help_decimal_direction,
        Statement::print_help_decimal_range,
        Statement::print_help_empty_line_after_decimal,
        Statement::print_help_hexadecimal_direction,
        Statement::print_help_hexadecimal_prefix,
        Statement::print_help_hexadecimal_suffix,
        Statement::print_help_last_empty_line,
        Statement::end_after_help,
        Statement::print_warning_empty_line_before,
        Statement::print_warning_not_valid,
        Statement::print_warning_re_enter,
        Statement::print_warning_empty_line_after,
        Statement::resume_at_help_screen,
        Statement::read_number_text,
        Statement::pad_number_text,
        Statement::test_for_hexadecimal_prefix,
        Statement::unpad_prefixed_text,
        Statement::set_mode_from_prefix,
        Statement::unpad_number_text,
        Statement::test_for_hexadecimal_suffix,
        Statement::set_mode_from_suffix,
        Statement::replace_suffix_with_prefix,
        Statement::test_for_decimal_mode,
        Statement::test_for_zero,
        Statement::set_zero_text,
        Statement::print_hexadecimal_result,
        Statement::end_after_hexadecimal_result,
        Statement::test_for_hexadecimal_mode,
        Statement::print_decimal_result,
        Statement::end_after_decimal_result,
        Statement::end_without_result,
    };
    std::uint16_t expected = 1;
    for (const Statement statement : in_source_order) {
        EXPECT_EQ(number_of(statement), expected);
        ++expected;
    }
}

TEST(OutputFaults, HelpScreenArrivesWholeOnAWorkingDevice) {
    FakeDevice device;
    EXPECT_EQ(run_converter(device, ""), banner + help);
    EXPECT_EQ(device.write_calls, 15u) << "one write call per line";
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
