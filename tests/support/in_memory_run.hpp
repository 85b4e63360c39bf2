// Runs the converter once, in this process, against a fake device.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "converter/converter.hpp"
#include "runtime/platform.hpp"
#include "runtime/program.hpp"
#include "tests/support/fake_device.hpp"

namespace talvor_test {

inline std::string run_converter(FakeDevice& device, std::string_view command_text) {
    DeviceGuard guard(device);
    const int status =
        talvor::runtime::run_program(talvor::converter::module_header(),
                                     talvor::runtime::platform::make_tail_area(command_text));
    EXPECT_EQ(status, 0);
    return device.output;
}

}  // namespace talvor_test
