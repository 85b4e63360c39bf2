// The platform layer's table of write failures against the tests' own
// (tests/support/write_failures.hpp), which names every code of the layer with the outcome and
// the error number it must give: the layer names exactly the codes of that table, and each
// gives what the table says; every other code gives the general device error.
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "runtime/platform.hpp"
#include "tests/support/write_failures.hpp"

namespace {

using talvor::runtime::platform::classify_write_failure;
using talvor::runtime::platform::FailureOutcome;
using talvor::runtime::platform::known_write_failures;
using talvor::runtime::platform::NamedError;
using talvor::runtime::platform::WriteFailure;
using talvor_test::expected_failure;
using talvor_test::expected_row_named;
using talvor_test::expected_write_failures;
using talvor_test::ExpectedFailure;

// Short names for the two outcomes that these tests look for. The second is checked together with
// its number, because 57, 68 and 70 all come with this one outcome.
constexpr FailureOutcome lost = FailureOutcome::lost;
constexpr FailureOutcome error = FailureOutcome::run_time_error;

// Looks through the layer's table in order and returns the first entry whose text equals `name`,
// or null when there is none, so a caller must test the result before using it.
const NamedError* known_named(std::string_view name) {
    for (const NamedError& known : known_write_failures()) {
        if (name == known.name) {
            return &known;
        }
    }
    return nullptr;
}

// The two fields are checked with EXPECT, so one run reports both when both differ and the
// caller's loop goes on; `name` tells which row of that loop failed.
void expect_failure(const WriteFailure& actual, const WriteFailure& expected,
                    std::string_view name) {
    EXPECT_EQ(actual.outcome, expected.outcome) << name;
    EXPECT_EQ(actual.error_number, expected.error_number) << name;
}

TEST(WriteFailureMapping, EveryCodeThatTheLayerNamesIsInTheTestsTable) {
    for (const NamedError& known : known_write_failures()) {
        const ExpectedFailure* row = expected_row_named(known.name);
        // ASSERT, because the row is dereferenced next: a missing row has to end the test here.
        ASSERT_NE(row, nullptr) << known.name << " is not in the tests' table";
        EXPECT_EQ(known.code, row->code) << known.name;
        expect_failure(classify_write_failure(known.code), expected_failure(*row), known.name);
    }
}

TEST(WriteFailureMapping, EveryCodeOfTheTestsTableIsNamedByTheLayer) {
    for (const ExpectedFailure& row : expected_write_failures()) {
        const NamedError* known = known_named(row.name);
        EXPECT_NE(known, nullptr) << row.name << " is not named by the layer";
        // A name missing from the layer is reported but does not end the test: the row's code is
        // still classified below, and the remaining rows still get their turn.
        if (known != nullptr) {
            EXPECT_EQ(known->code, row.code) << row.name;
        }
        expect_failure(classify_write_failure(row.code), expected_failure(row), row.name);
    }
    // The loops of this test and the one above look names up, so a name listed twice on one side
    // would pass both. Equal counts rule that out: 6 entries with one repeated against 5 rows
    // fails here.
    EXPECT_EQ(known_write_failures().size(), expected_write_failures().size());
}

TEST(WriteFailureMapping, AnyOtherCodeIsADeviceError) {
    for (const int code : talvor_test::expected::other_codes) {
        // Makes sure first that the code is in no row. A listed code has an outcome of its own,
        // and the check after the loop would then say nothing about unlisted ones.
        for (const ExpectedFailure& row : expected_write_failures()) {
            ASSERT_NE(code, row.code) << row.name << " is in the table";
        }
        expect_failure(classify_write_failure(code), {error, 57}, std::to_string(code));
    }
}

TEST(WriteFailureMapping, EachOutcomeThatEndsAWriteIsReachable) {
    bool lost_seen = false;
    bool io_error_seen = false;
    bool permission_seen = false;
    bool unavailable_seen = false;
    for (const auto& known : known_write_failures()) {
        const auto f = classify_write_failure(known.code);
        // A flag stays set once any code has set it, so neither the order of the table nor several
        // codes with one result matter. A code that gives run_time_error with 70, for example,
        // sets permission_seen alone.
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
    // A write that returns 0 leaves no error code, so the layer supplies one for that case, and it
    // has to pass through the same classification as the system's codes.
    const auto f = classify_write_failure(talvor::runtime::platform::no_progress_error());
    EXPECT_EQ(f.outcome, error);
    EXPECT_EQ(f.error_number, 57);
}

#ifdef _WIN32
// Standard output replaced by `handle` for the lifetime of the object.
class StandardOutputAs {
  public:
    // The old handle is read in the initialiser, before the body replaces it. The object closes
    // neither handle; both stay with whoever opened them.
    explicit StandardOutputAs(HANDLE handle) : saved_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
        ::SetStdHandle(STD_OUTPUT_HANDLE, handle);
    }
    ~StandardOutputAs() { ::SetStdHandle(STD_OUTPUT_HANDLE, saved_); }
    // A copy would put the saved handle back a second time, perhaps while another replacement is
    // in force.
    StandardOutputAs(const StandardOutputAs&) = delete;
    StandardOutputAs& operator=(const StandardOutputAs&) = delete;

  private:
    HANDLE saved_;
};

// The codes whose error depends on the kind of device: each kind gives the table's number for
// it, the layer asking the standard output handle in force at the failure.
TEST(WriteFailureMapping, ACodeThatDependsOnTheDeviceGivesTheErrorOfEachKind) {
    wchar_t folder[MAX_PATH];
    wchar_t path[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, folder), 0u);
    ASSERT_NE(::GetTempFileNameW(folder, L"tlv", 0, path), 0u);
    // GetTempFileNameW, given 0, has already created the file, so CREATE_ALWAYS opens over it.
    // FILE_FLAG_DELETE_ON_CLOSE removes it again when the handle is closed.
    const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    // The two handles must really be of different kinds, or the two checks in the loop would
    // exercise the same case.
    ASSERT_EQ(::GetFileType(file), static_cast<DWORD>(FILE_TYPE_DISK));
    ASSERT_EQ(::GetFileType(nul), static_cast<DWORD>(FILE_TYPE_CHAR));

    int depending = 0;
    for (const ExpectedFailure& row : expected_write_failures()) {
        if (row.error_number == row.error_number_on_character_device) {
            continue;
        }
        ++depending;
        {
            // Each replacement has a block of its own, so the first is undone before the second
            // begins. classify_write_failure receives only the code; the kind of device reaches it
            // through standard output.
            const StandardOutputAs out(file);
            expect_failure(classify_write_failure(row.code), {row.outcome, row.error_number},
                           std::string(row.name) + " on a file");
        }
        {
            const StandardOutputAs out(nul);
            expect_failure(classify_write_failure(row.code),
                           {row.outcome, row.error_number_on_character_device},
                           std::string(row.name) + " on a character device");
        }
    }
    // Guards against a loop that skipped every row and so checked nothing. A further row with two
    // different numbers needs a new count here.
    EXPECT_EQ(depending, 1) << "ERROR_NOT_READY";
    ::CloseHandle(nul);
    ::CloseHandle(file);
}
#endif

}  // namespace
