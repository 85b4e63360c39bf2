// The message table against the tests' own copy of every text that the run time can print
// (tests/support/expected_output.hpp), both ways: each row of the run time's lists has the
// copy's text, and each text of the copy is a row. Then every 16-bit code through error_text and
// RunError::what, and every message number through message_text, against the same copy.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <talvor/error.hpp>
#include "error/error.hpp"
#include "error/messages.hpp"
#include "tests/support/expected_output.hpp"

namespace talvor_test {
namespace {

// A row of one of the run time's lists, as its list gives it.
struct Row {
    std::uint16_t number;
    std::string_view name;
    std::string_view text;
};

const std::vector<Row> error_rows = {
#define TALVOR_TEST_ROW(number, name, text) {number, #name, text},
    TALVOR_RUN_TIME_ERRORS(TALVOR_TEST_ROW)
#undef TALVOR_TEST_ROW
};

const std::vector<Row> report_rows = {
#define TALVOR_TEST_ROW(number, name, text) {number, #name, text},
    TALVOR_REPORT_MESSAGES(TALVOR_TEST_ROW)
#undef TALVOR_TEST_ROW
};

// The text that the copy gives message number `number`, nullptr when it gives none.
const char* expected_message(std::uint16_t number) {
    for (const ExpectedText& row : report_texts) {
        if (row.number == number) {
            return row.text;
        }
    }
    if (number > 0x1000 && number < 0x1100) {
        return expected_error_text(static_cast<std::uint16_t>(number - 0x1000));
    }
    return nullptr;
}

// What a report shows for code `code`: an ordinary error's text (below 256) or the text under
// the code itself, and "Unprintable error" for a code with neither.
std::string expected_report_text(std::uint16_t code) {
    const char* text = code < 256 ? expected_message(static_cast<std::uint16_t>(0x1000 + code))
                                  : expected_message(code);
    return text != nullptr ? text : "Unprintable error";
}

// The row of `number` in `rows`, nullptr when none has it.
const Row* row_of(const std::vector<Row>& rows, std::uint16_t number) {
    for (const Row& row : rows) {
        if (row.number == number) {
            return &row;
        }
    }
    return nullptr;
}

struct RowList {
    const char* what;
    const std::vector<Row>* rows;
    std::vector<ExpectedText> copy;
    // The message number under which a row's text is stored.
    std::uint16_t (*message_number_of)(std::uint16_t row_number);
};

std::vector<RowList> row_lists() {
    return {
        {"run-time error",
         &error_rows,
         {std::begin(run_time_error_texts), std::end(run_time_error_texts)},
         [](std::uint16_t n) { return talvor::message_number::of_error(n); }},
        {"report text",
         &report_rows,
         {std::begin(report_texts), std::end(report_texts)},
         [](std::uint16_t n) { return n; }},
    };
}

TEST(RunTimeMessages, EveryRowHasTheTextOfTheTestsCopy) {
    for (const RowList& list : row_lists()) {
        ASSERT_FALSE(list.rows->empty()) << list.what;
        for (const Row& row : *list.rows) {
            const ExpectedText* expected = nullptr;
            for (const ExpectedText& e : list.copy) {
                if (e.number == row.number) {
                    expected = &e;
                }
            }
            ASSERT_NE(expected, nullptr)
                << list.what << " " << row.number << " (" << row.name << ", \"" << row.text
                << "\") is a row that the tests' copy does not have";
            EXPECT_EQ(row.text, expected->text) << list.what << " " << row.name;
            const char* stored = talvor::message_text(list.message_number_of(row.number));
            ASSERT_NE(stored, nullptr) << list.what << " " << row.name;
            EXPECT_EQ(std::string_view(stored), expected->text) << list.what << " " << row.name;
        }
    }
}

TEST(RunTimeMessages, EveryTextOfTheTestsCopyIsARow) {
    for (const RowList& list : row_lists()) {
        for (const ExpectedText& expected : list.copy) {
            const Row* row = row_of(*list.rows, expected.number);
            ASSERT_NE(row, nullptr)
                << list.what << " " << expected.number << " \"" << expected.text << "\" has no row";
            EXPECT_EQ(row->text, expected.text) << list.what << " " << row->name;
        }
    }
}

// The number library's errors by the names that its callers will read them by: error 6
// "Overflow" and error 13 "Type mismatch", as <talvor/error.hpp> says.
TEST(RunTimeMessages, TheNumberLibrarysErrorsHaveTheirPublishedNumbers) {
    EXPECT_EQ(talvor::RunError(talvor::error_number::overflow).code(), 6);
    EXPECT_STREQ(talvor::RunError(talvor::error_number::overflow).what(), "Overflow");
    EXPECT_EQ(talvor::RunError(talvor::error_number::type_mismatch).code(), 13);
    EXPECT_STREQ(talvor::RunError(talvor::error_number::type_mismatch).what(), "Type mismatch");
}

TEST(RunTimeMessages, EveryMessageNumberHasTheCopysTextOrNone) {
    for (std::uint32_t n = 0; n <= 0xFFFF; ++n) {
        const auto number = static_cast<std::uint16_t>(n);
        const char* expected = expected_message(number);
        const char* stored = talvor::message_text(number);
        if (expected == nullptr) {
            EXPECT_EQ(stored, nullptr) << "message number " << n << ": \"" << stored << "\"";
        } else {
            ASSERT_NE(stored, nullptr) << "message number " << n;
            EXPECT_STREQ(stored, expected) << "message number " << n;
        }
    }
}

// error_text and RunError::what give every code its text, and a code without one
// "Unprintable error".
TEST(RunTimeMessages, EveryCodeGivesItsTextOrUnprintableError) {
    int unprintable = 0;
    for (std::uint32_t n = 0; n <= 0xFFFF; ++n) {
        const auto code = static_cast<std::uint16_t>(n);
        const std::string expected = expected_report_text(code);
        unprintable += expected == "Unprintable error" ? 1 : 0;
        ASSERT_NE(talvor::error_text(code), nullptr) << "code " << n;
        EXPECT_EQ(talvor::error_text(code), expected) << "code " << n;
        EXPECT_EQ(std::string(talvor::RunError(code).what()), expected) << "code " << n;
    }
    // Most codes have no text: 0, the numbers between the rows, and the codes above 255 that
    // are no message number.
    EXPECT_GT(unprintable, 0xFFFF - 64);
}

}  // namespace
}  // namespace talvor_test
