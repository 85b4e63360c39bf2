#include "error/messages.hpp"

#include <span>

#include "error/error.hpp"

namespace talvor {
namespace {

struct Message {
    std::uint16_t number;
    const char* text;
};

// The run-time errors' texts, each under its error's number (1 to 254: 255 is the number of
// "Unprintable error").
constexpr Message error_messages[] = {
#define TALVOR_ERROR_MESSAGE(number, name, text) {number, text},
    TALVOR_RUN_TIME_ERRORS(TALVOR_ERROR_MESSAGE)
#undef TALVOR_ERROR_MESSAGE
};

// The report's own texts, each under its message number.
constexpr Message report_messages[] = {
#define TALVOR_REPORT_MESSAGE(number, name, text) {number, text},
    TALVOR_REPORT_MESSAGES(TALVOR_REPORT_MESSAGE)
#undef TALVOR_REPORT_MESSAGE
};

// Error 1 to 254; 255 is the number of "Unprintable error".
constexpr bool is_ordinary_error(std::uint16_t number) {
    return number >= 1 && number <= 254;
}

// Whether `number` is one under which an ordinary error has its text (0x1001 to 0x10FE).
constexpr bool is_error_message_number(std::uint16_t number) {
    return number > message_number::error_base && number < message_number::unprintable_error;
}

// The text of `number` in `rows`, nullptr when none has it.
constexpr const char* text_in(std::span<const Message> rows, std::uint16_t number) {
    for (const Message& m : rows) {
        if (m.number == number) {
            return m.text;
        }
    }
    return nullptr;
}

constexpr bool occurs_once(std::span<const Message> rows, std::uint16_t number) {
    int count = 0;
    for (const Message& m : rows) {
        count += m.number == number ? 1 : 0;
    }
    return count == 1;
}

// Every row can be shown: each error is an ordinary one, each report text lies outside the
// errors' numbers, and no number has two texts.
constexpr bool every_row_reachable() {
    for (const Message& e : error_messages) {
        if (!is_ordinary_error(e.number) || !occurs_once(error_messages, e.number)) {
            return false;
        }
    }
    for (const Message& r : report_messages) {
        if (is_error_message_number(r.number) || !occurs_once(report_messages, r.number)) {
            return false;
        }
    }
    return true;
}
static_assert(every_row_reachable(),
              "each error is numbered 1 to 254, and each message number has one text");

}  // namespace

const char* message_text(std::uint16_t number) noexcept {
    if (is_error_message_number(number)) {
        return text_in(error_messages,
                       static_cast<std::uint16_t>(number - message_number::error_base));
    }
    return text_in(report_messages, number);
}

const char* error_text(std::uint16_t code) noexcept {
    // Code 6 becomes 0x1006 and finds "Overflow", while 0x9800 is looked up unchanged.
    const std::uint16_t number = code < 256 ? message_number::of_error(code) : code;
    const char* text = message_text(number);
    // The fallback relies on the unprintable_error row: without it, an unknown code such as 200
    // would give a null pointer, also from RunError::what().
    return text != nullptr ? text : message_text(message_number::unprintable_error);
}

}  // namespace talvor
