// The key prompt in memory: when it is due, what it writes, and that it waits for a key.
#include <string>

#include <gtest/gtest.h>

#include "runtime/program.hpp"
#include "tests/support/fake_device.hpp"
#include "tests/support/screen_test_module.hpp"

namespace {

using talvor_test::DeviceGuard;
using talvor_test::FakeDevice;
namespace screen_test = talvor_test::screen_test;

// Runs the scripted module against the given device and returns what it wrote. The exit code is
// expected to be 0 even when the script ends in an untrapped error.
std::string run_module(FakeDevice& device, bool untrapped) {
    DeviceGuard guard(device);
    // The script has to be in place before run_program starts the module.
    screen_test::set_script({{"first"}, untrapped});
    EXPECT_EQ(talvor::runtime::run_program(screen_test::module_header(),
                                           talvor::runtime::platform::make_tail_area("")),
              0);
    return device.output;
}

const std::string report_lines = std::string("first\r\n") + screen_test::handler_line + "\r\n\r\n" +
                                 screen_test::untrapped_report + "\r\n";
const std::string prompt = "\r\nHit any key to return to system\r\n";

TEST(KeyPrompt, FollowsAnUntrappedErrorOnlyWhenBothHandlesAreTerminals) {
    const struct {
        bool stdin_terminal;
        bool stdout_terminal;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        // A new device for each case keeps output and key_waits from adding up across cases.
        FakeDevice device;
        device.stdin_terminal = c.stdin_terminal;
        device.stdout_terminal = c.stdout_terminal;
        const bool due = c.stdin_terminal && c.stdout_terminal;
        EXPECT_EQ(run_module(device, true), report_lines + (due ? prompt : ""))
            << c.stdin_terminal << c.stdout_terminal;
        // The wait is counted apart from the text, so a prompt that is written without waiting for
        // a key fails here.
        EXPECT_EQ(device.key_waits, due ? 1 : 0);
    }
}

TEST(KeyPrompt, NeverFollowsANormalEnd) {
    FakeDevice device;
    // Both handles are terminals, so the normal end is the only thing left that can hold the
    // prompt back.
    device.stdin_terminal = true;
    device.stdout_terminal = true;
    EXPECT_EQ(run_module(device, false), "first\r\n");
    EXPECT_EQ(device.key_waits, 0);
}

}  // namespace
