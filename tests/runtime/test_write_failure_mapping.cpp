// The platform layer's mapping of its write failure codes to outcomes, checked by the codes'
// names against the device table of the run-time errors. The table holds the names of both
// layers; the layer that is built must name the codes that matter to it, and each code it names
// must have the outcome the table gives.
#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "runtime/platform.hpp"

namespace {

using talvor::runtime::platform::classify_write_failure;
using talvor::runtime::platform::FailureOutcome;
using talvor::runtime::platform::known_write_failures;

struct Expected {
    std::string_view name;
    FailureOutcome outcome;
    std::uint16_t error_number;
};

constexpr FailureOutcome retry = FailureOutcome::retry;
constexpr FailureOutcome wait = FailureOutcome::wait_writable;
constexpr FailureOutcome lost = FailureOutcome::lost;
constexpr FailureOutcome error = FailureOutcome::run_time_error;

constexpr Expected expected_outcomes[] = {
    // POSIX
    {"EINTR", retry, 0},
    {"EAGAIN", wait, 0},
    {"ENOSPC", lost, 0},
    {"EDQUOT", lost, 0},
    {"EFBIG", lost, 0},
    {"EACCES", error, 70},
    {"EPERM", error, 70},
    {"EROFS", error, 70},
    {"ENXIO", error, 68},
    {"ENODEV", error, 68},
    {"EIO", error, 57},
    {"EPIPE", error, 57},
    {"EBADF", error, 57},
    // Windows
    {"ERROR_SHARING_VIOLATION", error, 70},
    {"ERROR_LOCK_VIOLATION", error, 70},
    {"ERROR_WRITE_PROTECT", error, 70},
    {"ERROR_ACCESS_DENIED", error, 70},
    {"ERROR_BAD_UNIT", error, 68},
    {"ERROR_DEV_NOT_EXIST", error, 68},
    {"ERROR_OUT_OF_PAPER", error, 27},
    {"ERROR_WRITE_FAULT", error, 25},
    {"ERROR_UNRECOGNIZED_MEDIA", error, 72},
    {"ERROR_WRONG_DISK", error, 72},
    {"ERROR_DISK_FULL", lost, 0},
    {"ERROR_HANDLE_DISK_FULL", lost, 0},
    {"ERROR_BROKEN_PIPE", error, 57},
    {"ERROR_NO_DATA", error, 57},
    {"ERROR_INVALID_HANDLE", error, 57},
    {"ERROR_GEN_FAILURE", error, 57},
};

const Expected* expected_for(std::string_view name) {
    for (const Expected& e : expected_outcomes) {
        if (e.name == name) {
            return &e;
        }
    }
    return nullptr;
}

TEST(WriteFailureMapping, EveryNamedCodeHasTheOutcomeOfTheDeviceTable) {
    int checked = 0;
    for (const auto& known : known_write_failures()) {
        const Expected* e = expected_for(known.name);
        ASSERT_NE(e, nullptr) << known.name << " is not in the device table";
        const auto failure = classify_write_failure(known.code);
        EXPECT_EQ(failure.outcome, e->outcome) << known.name;
        EXPECT_EQ(failure.error_number, e->error_number) << known.name;
        ++checked;
    }
    // Every outcome but retrying and waiting, which only the POSIX layer has, and the three
    // commonest error numbers: a layer that names fewer codes has lost part of its mapping.
    EXPECT_GE(checked, 9);
}

TEST(WriteFailureMapping, CodesAreDistinctAndNoneIsZero) {
    const auto known = known_write_failures();
    for (std::size_t i = 0; i < known.size(); ++i) {
        EXPECT_NE(known[i].code, 0) << known[i].name;
        for (std::size_t j = i + 1; j < known.size(); ++j) {
            EXPECT_NE(known[i].code, known[j].code) << known[i].name << ", " << known[j].name;
        }
    }
}

TEST(WriteFailureMapping, EachOutcomeThatEndsAWriteIsReachable) {
    bool lost_seen = false;
    bool io_error_seen = false;
    bool permission_seen = false;
    bool unavailable_seen = false;
    for (const auto& known : known_write_failures()) {
        const auto f = classify_write_failure(known.code);
        lost_seen |= f.outcome == lost;
        io_error_seen |= f.outcome == error && f.error_number == 57;
        permission_seen |= f.outcome == error && f.error_number == 70;
        unavailable_seen |= f.outcome == error && f.error_number == 68;
    }
    EXPECT_TRUE(lost_seen);
    EXPECT_TRUE(io_error_seen);
    EXPECT_TRUE(permission_seen);
    EXPECT_TRUE(unavailable_seen);
}

TEST(WriteFailureMapping, AWriteWithoutProgressIsADeviceError) {
    const auto f = classify_write_failure(talvor::runtime::platform::no_progress_error());
    EXPECT_EQ(f.outcome, error);
    EXPECT_EQ(f.error_number, 57);
}

}  // namespace
