// The write failures of the platform layer under test, as the tests see them: the layer names
// its failure codes and maps each to an outcome; the tests pick their codes from that list, so
// that they run against whichever layer is built.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "error/error.hpp"
#include "runtime/platform.hpp"

namespace talvor_test {

// The first of the platform layer's known failure codes with `outcome` (and, for a run-time
// error, that error number), if the layer has one.
inline std::optional<int> failure_code_with(talvor::runtime::platform::FailureOutcome outcome,
                                            std::uint16_t error_number = 0) {
    namespace platform = talvor::runtime::platform;
    for (const platform::NamedError& e : platform::known_write_failures()) {
        const platform::WriteFailure f = platform::classify_write_failure(e.code);
        if (f.outcome == outcome && f.error_number == error_number) {
            return e.code;
        }
    }
    return std::nullopt;
}

// A failure code of the platform layer that gives the general device error (57).
inline int device_io_error_code() {
    const std::optional<int> code =
        failure_code_with(talvor::runtime::platform::FailureOutcome::run_time_error,
                          talvor::error_number::device_io_error);
    if (!code) {
        throw std::logic_error("the platform layer names no code for the device I/O error");
    }
    return *code;
}

// The text of a device error as the message table must hold it; nullptr for a number that no
// write failure should give.
inline const char* device_error_message(std::uint16_t number) {
    switch (number) {
        case 24:
            return "Device timeout";
        case 25:
            return "Device fault";
        case 27:
            return "Out of paper";
        case 57:
            return "Device I/O error";
        case 68:
            return "Device unavailable";
        case 70:
            return "Permission denied";
        case 71:
            return "Disk not ready";
        case 72:
            return "Disk-media error";
        default:
            return nullptr;
    }
}

// A write failure that reaches the program: the layer's code and name, the run-time error it
// gives (0: the byte is lost silently and output goes on), and that error's text.
struct FailureClass {
    int error;
    const char* name;
    std::uint16_t code;
    const char* message;
};

// Every failure code that the layer names and that neither retries nor waits.
inline std::vector<FailureClass> layer_failure_classes() {
    namespace platform = talvor::runtime::platform;
    std::vector<FailureClass> classes;
    for (const platform::NamedError& e : platform::known_write_failures()) {
        const platform::WriteFailure f = platform::classify_write_failure(e.code);
        if (f.outcome == platform::FailureOutcome::lost) {
            classes.push_back({e.code, e.name, 0, nullptr});
        } else if (f.outcome == platform::FailureOutcome::run_time_error) {
            classes.push_back(
                {e.code, e.name, f.error_number, device_error_message(f.error_number)});
        }
    }
    return classes;
}

}  // namespace talvor_test
