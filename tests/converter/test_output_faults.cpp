// Write failures during a run: trapped errors lead to the warning and the help screen, errors
// inside the handler to the untrapped report, a full disk loses bytes silently, and no failing
// device can keep a run going.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "runtime/program.hpp"
#include "tests/support/expected_output.hpp"
#include "tests/support/fake_device.hpp"
#include "tests/support/in_memory_run.hpp"

namespace talvor_test {
namespace {

// Offset of the "R" of "TALVOR" in banner line 2: the empty line's CR LF, then "TALVO".
constexpr std::size_t banner_r = 2 + 5;

TEST(OutputFaults, HelpScreenArrivesWholeOnAWorkingDevice) {
    FakeDevice device;
    EXPECT_EQ(run_converter(device, ""), banner + help);
    EXPECT_EQ(device.write_calls, 15u) << "one write call per line";
}

TEST(OutputFaults, BannerFailureIsTrappedAndTheHandlerLineEndFinishesTheBrokenLine) {
    FakeDevice device;
    device.failure = fail_once_at(banner_r, EIO);
    // The handler's empty line fits on the broken line, so it only ends it.
    EXPECT_EQ(run_converter(device, ""), "\r\nTALVO" + warning + help);
    EXPECT_EQ(talvor::runtime::error_state().trapped_errors, 1);
}

TEST(OutputFaults, FailureInsideTheHandlerGivesTheUntrappedReport) {
    FakeDevice device;
    // First byte of "Please re-enter": past the failed byte, the CR LF and the first warning line.
    const std::size_t warning_2 = banner_r + 1 + 2 + 38 + 2;
    device.failure = [=](std::size_t p) { return p == banner_r || p == warning_2 ? EIO : 0; };
    const std::string expected = "\r\nTALVO\r\nThe value you entered was not valid...\r\n" +
                                 untrapped_report("Device I/O error", "0017");
    EXPECT_EQ(run_converter(device, ""), expected);
}

TEST(OutputFaults, ErrnoClassesMapToTheirErrorNumbers) {
    struct Case {
        int error;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {EIO, "EIO", "Device I/O error"},
        {EPIPE, "EPIPE", "Device I/O error"},
        {EBADF, "EBADF", "Device I/O error"},
        {EACCES, "EACCES", "Permission denied"},
        {EPERM, "EPERM", "Permission denied"},
        {EROFS, "EROFS", "Permission denied"},
        {ENXIO, "ENXIO", "Device unavailable"},
        {ENODEV, "ENODEV", "Device unavailable"},
        // A write of a non-empty block that returns 0 makes no progress and sets no errno.
        {FakeDevice::writes_nothing, "a write that returns 0", "Device I/O error"},
    };
    for (const Case& c : cases) {
        FakeDevice device;
        // The banner fails, then the handler's first line fails too.
        device.failure = [&](std::size_t p) {
            return p == banner_r || p == banner_r + 1 ? c.error : 0;
        };
        EXPECT_EQ(run_converter(device, ""), "\r\nTALVO" + untrapped_report(c.message, "0015"))
            << c.name;
    }
}

TEST(OutputFaults, LastingFailureEndsTheRunWithoutLooping) {
    FakeDevice device;
    device.failure = fail_from(banner_r, EIO);
    EXPECT_EQ(run_converter(device, ""), "\r\nTALVO");
    // Banner write, handler write, then one failed attempt for each byte of the report.
    EXPECT_LT(device.write_calls, 200u);
}

TEST(OutputFaults, DeviceFailingEveryHundredBytesEndsAfterEightTrappedErrors) {
    FakeDevice device;
    device.failure = fail_every(100, EIO);
    const std::string out = run_converter(device, "");
    EXPECT_EQ(talvor::runtime::error_state().trapped_errors, talvor::runtime::max_trapped_errors);
    EXPECT_LT(device.write_calls, 2000u);
    EXPECT_NE(out.find(" in line No line number in module TALVOR   at address 0000:"),
              std::string::npos);
}

TEST(OutputFaults, FullDiskLosesTheByteAndOutputGoesOn) {
    for (int error : {ENOSPC, EDQUOT, EFBIG}) {
        FakeDevice device;
        device.failure = fail_once_at(banner_r, error);
        std::string expected = banner + help;
        expected.erase(banner_r, 1);
        EXPECT_EQ(run_converter(device, ""), expected);
        EXPECT_EQ(talvor::runtime::error_state().trapped_errors, 0);
    }
}

TEST(OutputFaults, DiskThatIsAlwaysFullWritesNothingAndEndsNormally) {
    FakeDevice device;
    device.failure = fail_from(0, ENOSPC);
    EXPECT_EQ(run_converter(device, "/?"), "");
    EXPECT_EQ(device.failed_writes, (banner + help).size());
}

TEST(OutputFaults, InterruptedAndBusyWritesLoseNothing) {
    FakeDevice device;
    device.eintr_first = 3;
    device.eagain_first = 2;
    EXPECT_EQ(run_converter(device, ""), banner + help);
    EXPECT_EQ(device.waits, 2);
}

}  // namespace
}  // namespace talvor_test
