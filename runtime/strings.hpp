// Strings and the string operations the converter's statements are made of.
//
// A String is a counted sequence of bytes (0 to 255), 0 to 32767 long, held by value. Every
// operation returns a new String; none changes its operands. Counts and lengths are 16-bit
// signed integers. An operation that cannot deliver its result raises error 5 "Illegal
// function call" (a negative count, a result longer than 32767 bytes) or error 14 "Out of
// string space" (no memory for the result).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvor::runtime {

using String = std::string;
using Count = std::int16_t;

inline constexpr Count max_string_length = 32767;

// The command text after the program name: leading blanks skipped, a to z upper-cased, ended
// at the first CR or NUL of the tail area. Trailing blanks remain.
String command_tail();

void assign_string(std::string_view source, String& target);
String concat_strings(std::string_view first, std::string_view second);

enum class Ordering { less, equal, greater };
// Bytewise as unsigned values; a proper prefix is the lesser.
Ordering compare_strings(std::string_view first, std::string_view second) noexcept;

Count string_length(std::string_view s) noexcept;
String left_part(std::string_view s, Count n);
String right_part(std::string_view s, Count n);

// Only the letters a to z change; every other byte, 128 and above included, is kept.
String to_upper(std::string_view s);
// Only the blank (code 32) is trimmed.
String trim_leading(std::string_view s);
String trim_trailing(std::string_view s);

}  // namespace talvor::runtime
