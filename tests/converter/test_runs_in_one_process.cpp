// Runs of the converter one after another in one process, in memory.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/expected_output.hpp"
#include "tests/support/fake_device.hpp"
#include "tests/support/in_memory_run.hpp"

namespace talvor_test {
namespace {

// Runs are independent: start-up clears the module's variables, so nothing of one run is left
// for the next. A hexadecimal text sets the conversion mode; a decimal one leaves it alone and
// relies on the cleared 0, so a decimal run after a hexadecimal one shows whether it was cleared.
TEST(RunsInOneProcess, DecimalRunAfterAHexadecimalOneConvertsToHexadecimal) {
    FakeDevice first;
    ASSERT_EQ(run_converter(first, "FFh"), banner + "&HFF (hexadecimal) = 255 (decimal)\r\n");
    FakeDevice second;
    EXPECT_EQ(run_converter(second, "255"), banner + "255 (decimal) = FFh (hexadecimal)\r\n");
}

}  // namespace
}  // namespace talvor_test
