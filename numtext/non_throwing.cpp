// The try_ forms: the three readings that can raise an error, with the error caught here and
// returned in the result. They call the throwing forms, so that the rules stay in one place and
// the program's own paths, which call the throwing forms directly, are untouched.
#include <talvor/numtext.hpp>

namespace talvor::numtext {

NumberResult try_parse_number(std::string_view text) noexcept {
    try {
        return {parse_number(text), 0};
    } catch (const RunError& error) {
        return {0.0, error.code()};
    }
}

PrefixResult try_parse_number_prefix(std::string_view text) noexcept {
    try {
        const ParsedNumber parsed = parse_number_prefix(text);
        return {parsed.value, parsed.length, 0};
    } catch (const RunError& error) {
        return {0.0, 0, error.code()};
    }
}

LongResult try_round_to_long(double value) noexcept {
    try {
        return {round_to_long(value), 0};
    } catch (const RunError& error) {
        return {0, error.code()};
    }
}

}  // namespace talvor::numtext
