#include "runtime/console.hpp"

#include <cstddef>

#include "error/error.hpp"
#include "runtime/control_bytes.hpp"
#include "runtime/platform.hpp"
#include "runtime/screen.hpp"

namespace talvor::runtime {
namespace {

using control_byte::carriage_return;
using control_byte::line_feed;

ConsoleState state;

enum class OnFailure { raise, ignore };

// The bytes of the line being written, with the stream column as it stands after each of them,
// so that a write failing at any byte leaves the column where writing one byte at a time would
// have left it. A line of the converter (under 200 bytes) goes out in one write call.
struct PendingOutput {
    static constexpr std::size_t capacity = 512;
    unsigned char bytes[capacity];
    std::uint8_t column_after[capacity];
    std::size_t size = 0;
    std::uint8_t column_before = 1;
};

PendingOutput pending;

std::uint8_t& current_column() {
    return state.stdout_is_terminal ? state.cursor_column : state.stream_column;
}

void flush(OnFailure on_failure) {
    if (state.stdout_is_terminal) {
        screen::flush();
        return;
    }
    std::size_t at = 0;
    while (at < pending.size) {
        const platform::WriteOutcome outcome =
            platform::write_all(platform::standard_output, pending.bytes + at, pending.size - at);
        at += outcome.written;
        if (outcome.error == 0) {
            break;
        }
        // A full disk, or a failure that the report ignores: that byte is lost and output
        // goes on with the next one.
        const platform::WriteFailure failure = platform::classify_write_failure(outcome.error);
        if (failure.outcome == platform::FailureOutcome::lost || on_failure == OnFailure::ignore) {
            ++at;
            continue;
        }
        current_column() = at == 0 ? pending.column_before : pending.column_after[at - 1];
        pending.size = 0;
        raise_error(failure.error_number);
    }
    pending.size = 0;
    pending.column_before = current_column();
}

void emit(std::uint8_t byte, std::uint8_t column_after, OnFailure on_failure) {
    if (pending.size == PendingOutput::capacity) {
        flush(on_failure);
    }
    pending.bytes[pending.size] = byte;
    pending.column_after[pending.size] = column_after;
    ++pending.size;
    current_column() = column_after;
}

// Home and clear put the count back to the first column, as they do the cursor on a screen.
std::uint8_t column_after_byte(std::uint8_t column, std::uint8_t b) {
    switch (b) {
        case control_byte::tab:
            return static_cast<std::uint8_t>(((column + 8) & ~7) + 1);
        case control_byte::home:
        case control_byte::clear:
            return 1;
        default:
            return static_cast<std::uint8_t>(column + 1);
    }
}

void put_char(std::uint8_t b, OnFailure on_failure) {
    if (state.stdout_is_terminal) {
        screen::put_char(state, b);
        return;
    }
    const std::uint8_t& column = current_column();
    if (b == carriage_return || b == line_feed) {
        // The column is reset once both bytes of the line end are out.
        emit(carriage_return, column, on_failure);
        emit(line_feed, 1, on_failure);
        return;
    }
    emit(b, column_after_byte(column, b), on_failure);
}

}  // namespace

const ConsoleState& console_state() noexcept {
    return state;
}

void probe_console() noexcept {
    platform::Device& device = platform::device();
    state = ConsoleState{};
    state.stdout_is_terminal = device.is_terminal(platform::standard_output);
    state.stdin_is_terminal = device.is_terminal(platform::standard_input);
    if (state.stdout_is_terminal) {
        state.screen_width =
            screen::screen_width_for(device.terminal_columns(platform::standard_output));
        state.character_set = device.terminal_character_set(platform::standard_output);
    }
    screen::discard();
    pending.size = 0;
    pending.column_before = current_column();
}

namespace console_detail {

void fits_on_line(Count length) {
    const std::uint8_t c0 = static_cast<std::uint8_t>(current_column() - 1);
    const std::uint8_t w = state.screen_width;
    if (c0 != 0 && (length >= 256 || c0 > w || w - c0 < length)) {
        new_line();
    }
}

void put_char(std::uint8_t b) {
    runtime::put_char(b, OnFailure::raise);
}

void new_line() {
    put_char(carriage_return);
}

}  // namespace console_detail

void print_line(std::string_view text) {
    pending.column_before = current_column();
    console_detail::fits_on_line(string_length(text));
    for (const char c : text) {
        console_detail::put_char(static_cast<std::uint8_t>(c));
    }
    console_detail::new_line();
    flush(OnFailure::raise);
}

// put_char and flush raise an error only when told OnFailure::raise; both ignore failures here.
// NOLINTNEXTLINE(bugprone-exception-escape)
void write_report_text(std::string_view text) noexcept {
    pending.column_before = current_column();
    for (const char c : text) {
        // cppcheck-suppress throwInNoexceptFunction ; failures ignored: nothing is raised
        put_char(static_cast<std::uint8_t>(c), OnFailure::ignore);
    }
    // cppcheck-suppress throwInNoexceptFunction ; as above
    flush(OnFailure::ignore);
}

// NOLINTNEXTLINE(bugprone-exception-escape): as write_report_text
void report_line_end() noexcept {
    pending.column_before = current_column();
    // cppcheck-suppress throwInNoexceptFunction ; failures ignored: nothing is raised
    put_char(carriage_return, OnFailure::ignore);
    flush(OnFailure::ignore);
}

// The layer changes nothing on the terminal that it must put back: it never hides the cursor
// and sends no sequence that sets a mode, so the cursor is already where the layer's cursor
// is, and visible if it was visible before the run.
void console_shutdown() noexcept {
    if (state.stdout_is_terminal) {
        screen::flush();
    }
    pending.size = 0;
}

}  // namespace talvor::runtime
