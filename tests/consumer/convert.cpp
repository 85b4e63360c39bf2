// Converts each argument through the TALVOR number library: the value that parse_number reads,
// as format_decimal writes it and as the hexadecimal digits of its rounded 32-bit value. A
// number that cannot be converted reaches this program as talvor::RunError, with
// nothing printed and no exit by the library.
#include <iostream>
#include <string>

#include <talvor/numtext.hpp>

namespace {

std::string convert(const char* text) {
    try {
        const double value = talvor::numtext::parse_number(text);
        // format_decimal puts a blank in front of a value that is not negative, where the sign
        // of a negative one goes; the quotes show it.
        return "decimal \"" + talvor::numtext::format_decimal(value) + "\", hexadecimal \"" +
               talvor::numtext::format_hex(talvor::numtext::round_to_long(value)) + "\"";
    } catch (const talvor::RunError& error) {
        return "error " + std::to_string(error.code()) + ": " + error.what();
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::cout << argv[i] << " -> " << convert(argv[i]) << '\n';
    }
    return 0;
}
