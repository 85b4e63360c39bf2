#include "runtime/screen.hpp"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "runtime/code_page_437.hpp"
#include "runtime/control_bytes.hpp"
#include "runtime/platform.hpp"

namespace talvor::runtime::screen {
namespace {

using namespace control_byte;
using platform::CursorOperation;

constexpr std::uint8_t tab_spacing = 8;

// A new row: the only line end the layer sends.
constexpr std::string_view new_row = "\r\n";

// What has been drawn and not yet sent. A glyph is at most 3 bytes (of UTF-8), so a full row of
// the widest screen with a line end before and after it fits: such a line is one write.
class Drawing {
  public:
    static constexpr std::size_t capacity = 1024;
    static_assert(std::size_t{max_screen_width} * 3 + 2 * new_row.size() <= capacity);

    // Pieces are never split between two writes: a UTF-8 character reaches the terminal whole.
    void append(std::string_view piece) noexcept {
        if (size_ + piece.size() > capacity) {
            send();
        }
        std::memcpy(bytes_ + size_, piece.data(), piece.size());
        size_ += piece.size();
    }

    void send() noexcept {
        write_to_terminal(bytes_, size_);
        size_ = 0;
    }

    void discard() noexcept { size_ = 0; }

    // Retries interrupted writes and waits out a busy terminal; a write that fails otherwise
    // (a terminal that has hung up) loses the rest of the block and nothing else happens.
    static void write_to_terminal(const char* data, std::size_t size) noexcept {
        if (size != 0) {
            static_cast<void>(platform::write_all(platform::standard_output, data, size));
        }
    }

  private:
    char bytes_[capacity]{};
    std::size_t size_ = 0;
};

Drawing drawing;

// Carries out a cursor operation on the terminal, after what has been drawn before it.
void carry_out(CursorOperation operation) noexcept {
    drawing.send();
    platform::device().cursor(platform::standard_output, operation);
}

void move_to_new_row(ConsoleState& state) noexcept {
    drawing.append(new_row);
    state.cursor_column = 1;
}

// A glyph on a full row goes to a new row first: the wrap is deferred, so a line of exactly
// screen_width glyphs fills its row and its line end then moves down only once.
void show_glyph(ConsoleState& state, std::uint8_t b) noexcept {
    if (state.cursor_column > state.screen_width) {
        move_to_new_row(state);
    }
    drawing.append(glyph_bytes(b, state.character_set));
    ++state.cursor_column;
}

// Tab stops are at columns 9, 17, 25 ... A screen narrower than 8 columns has no stop after
// column 1 on its rows; there a tab ends at the end of its row.
bool at_tab_stop(const ConsoleState& state) noexcept {
    return (state.cursor_column - 1) % tab_spacing == 0 ||
           (state.screen_width < tab_spacing && state.cursor_column > state.screen_width);
}

void show_tab(ConsoleState& state) noexcept {
    do {
        show_glyph(state, ' ');
    } while (!at_tab_stop(state));
}

// Sets the terminal's column absolutely. Terminals disagree about where a relative move from a
// full row leaves the cursor, so after every move the column is set outright. A full row's
// cursor (screen_width + 1) stands on the terminal's last column.
void set_terminal_column(const ConsoleState& state) noexcept {
    carry_out(CursorOperation::to_column(
        state.cursor_column > state.screen_width ? state.screen_width : state.cursor_column));
}

// The four moves stay inside the text window: a move at its edge does nothing. Left and right
// are counted here; up and down are left to the terminal, which stops them at the top and the
// bottom row of the screen without scrolling.
void move_cursor(ConsoleState& state, std::uint8_t b) noexcept {
    switch (b) {
        case cursor_right:
            if (state.cursor_column >= state.screen_width) {
                return;
            }
            ++state.cursor_column;
            break;
        case cursor_left:
            if (state.cursor_column <= 1) {
                return;
            }
            --state.cursor_column;
            break;
        case cursor_up:
            carry_out(CursorOperation::row_up());
            break;
        default:
            carry_out(CursorOperation::row_down());
            break;
    }
    set_terminal_column(state);
}

}  // namespace

std::uint8_t screen_width_for(int columns) noexcept {
    if (columns <= 0) {
        return default_screen_width;
    }
    return columns > max_screen_width ? max_screen_width : static_cast<std::uint8_t>(columns);
}

void put_char(ConsoleState& state, std::uint8_t b) noexcept {
    switch (b) {
        case bell:
            // The bell is the platform's direct console output, apart from the drawing; what
            // was drawn before it is shown first.
            drawing.send();
            Drawing::write_to_terminal("\a", 1);
            return;
        case tab:
            show_tab(state);
            return;
        case line_feed:
        case carriage_return:
            move_to_new_row(state);
            return;
        case home:
            carry_out(CursorOperation::home());
            state.cursor_column = 1;
            return;
        case clear:
            carry_out(CursorOperation::home());
            carry_out(CursorOperation::clear_screen());
            state.cursor_column = 1;
            return;
        case cursor_right:
        case cursor_left:
        case cursor_up:
        case cursor_down:
            move_cursor(state, b);
            return;
        default:
            show_glyph(state, b);
            return;
    }
}

void flush() noexcept {
    drawing.send();
}

void discard() noexcept {
    drawing.discard();
}

}  // namespace talvor::runtime::screen
