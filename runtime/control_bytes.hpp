// The control bytes to which the console layer gives a meaning, each by one name. In screen mode
// they act on the screen instead of showing their code page 437 symbol (runtime/screen.hpp); in
// stream mode they go out as they are, and the column count follows them (runtime/console.hpp).
#pragma once

#include <cstdint>

namespace talvor::runtime::control_byte {

inline constexpr std::uint8_t bell = 7;
inline constexpr std::uint8_t tab = 9;
inline constexpr std::uint8_t line_feed = 10;
inline constexpr std::uint8_t home = 11;   // the vertical tab of ASCII
inline constexpr std::uint8_t clear = 12;  // the form feed of ASCII: home, then a blank screen
inline constexpr std::uint8_t carriage_return = 13;
inline constexpr std::uint8_t cursor_right = 28;
inline constexpr std::uint8_t cursor_left = 29;
inline constexpr std::uint8_t cursor_up = 30;
inline constexpr std::uint8_t cursor_down = 31;

// Whether byte `b` acts on the screen: one of the bytes above. Every other byte, the rest of
// those below 32 and 127 among them, shows as its glyph.
constexpr bool acts_on_screen(std::uint8_t b) noexcept {
    switch (b) {
        case bell:
        case tab:
        case line_feed:
        case home:
        case clear:
        case carriage_return:
        case cursor_right:
        case cursor_left:
        case cursor_up:
        case cursor_down:
            return true;
        default:
            return false;
    }
}

}  // namespace talvor::runtime::control_byte
