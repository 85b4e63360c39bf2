/*
 * Implements the string operations as functions over borrowed views that build their results in
 * fresh Strings. Results go through make_string, which turns an allocation failure into a run-time
 * error, while assign_string and the append in concat_strings guard their own allocations. Counts
 * are checked for a negative value before they become unsigned sizes. No state is kept here;
 * command_tail alone reads outside its arguments, from the platform's tail area.
 */
#include "runtime/strings.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "error/error.hpp"
#include "runtime/platform.hpp"

namespace talvor::runtime {
namespace {

constexpr char blank = ' ';

bool is_lower_letter(unsigned char b) {
    return b >= 'a' && b <= 'z';
}
char upper_of(char c) {
    const auto b = static_cast<unsigned char>(c);
    // In ASCII the two cases lie 32 apart: 'a' is 97 and becomes 65, 'A'.
    return is_lower_letter(b) ? static_cast<char>(b - 32) : c;
}

// Every result String is made here, so that a failed allocation becomes error 14.
String make_string(std::string_view bytes) {
    try {
        return String(bytes);
    } catch (const std::bad_alloc&) {
        raise_error(error_number::out_of_string_space);
    } catch (const std::length_error&) {
        raise_error(error_number::out_of_string_space);
    }
}

// Must run before a count is cast to std::size_t, where -1 would turn into the largest size and
// select the whole string.
void check_count(Count n) {
    if (n < 0) {
        raise_error(error_number::illegal_function_call);
    }
}

}  // namespace

String command_tail() {
    const platform::TailArea& area = platform::tail_area();
    std::size_t start = 0;
    while (start < area.bytes.size() && area.bytes[start] == blank) {
        ++start;
    }
    std::size_t end = start;
    while (end < area.bytes.size() && area.bytes[end] != '\r' && area.bytes[end] != '\0') {
        ++end;
    }
    return to_upper(std::string_view(area.bytes.data() + start, end - start));
}

void assign_string(std::string_view source, String& target) {
    try {
        target.assign(source);
    } catch (const std::bad_alloc&) {
        raise_error(error_number::out_of_string_space);
    }
}

String concat_strings(std::string_view first, std::string_view second) {
    // The sum is taken in std::size_t, so it cannot wrap at 16 bits: 20000 + 12767 passes, one
    // byte more is an error before anything is allocated.
    if (first.size() + second.size() > static_cast<std::size_t>(max_string_length)) {
        raise_error(error_number::illegal_function_call);
    }
    String result = make_string(first);
    try {
        result.append(second);
    } catch (const std::bad_alloc&) {
        raise_error(error_number::out_of_string_space);
    }
    return result;
}

Ordering compare_strings(std::string_view first, std::string_view second) noexcept {
    const std::size_t shorter = first.size() < second.size() ? first.size() : second.size();
    for (std::size_t i = 0; i < shorter; ++i) {
        const auto a = static_cast<unsigned char>(first[i]);
        const auto b = static_cast<unsigned char>(second[i]);
        if (a != b) {
            return a < b ? Ordering::less : Ordering::greater;
        }
    }
    if (first.size() == second.size()) {
        return Ordering::equal;
    }
    // All shared bytes matched, so length decides: "AB" is less than "ABC".
    return first.size() < second.size() ? Ordering::less : Ordering::greater;
}

Count string_length(std::string_view s) noexcept {
    // Strings of this run time never pass max_string_length.
    return static_cast<Count>(
        s.size() > static_cast<std::size_t>(max_string_length) ? max_string_length : s.size());
}

String left_part(std::string_view s, Count n) {
    check_count(n);
    // substr cuts a count past the end down to what is there, so a large n gives all of s.
    return make_string(s.substr(0, static_cast<std::size_t>(n)));
}

String right_part(std::string_view s, Count n) {
    check_count(n);
    // Without this limit the subtraction below would wrap for n above the length. "ABCDE" with n =
    // 2 starts at 3 and gives "DE".
    const std::size_t count = std::min(static_cast<std::size_t>(n), s.size());
    return make_string(s.substr(s.size() - count));
}

String to_upper(std::string_view s) {
    String result = make_string(s);
    for (char& c : result) {
        c = upper_of(c);
    }
    return result;
}

String trim_leading(std::string_view s) {
    const std::size_t first = s.find_first_not_of(blank);
    // An empty or all-blank string has no first position, and substr(npos) would throw
    // std::out_of_range.
    return first == std::string_view::npos ? String() : make_string(s.substr(first));
}

String trim_trailing(std::string_view s) {
    const std::size_t last = s.find_last_not_of(blank);
    return last == std::string_view::npos ? String() : make_string(s.substr(0, last + 1));
}

}  // namespace talvor::runtime
