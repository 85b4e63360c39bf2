// The screen test module as a program, for runs in a real terminal.
//
//     screen_test_program [--untrapped] LINE...
//
// prints each LINE with print_line, then with --untrapped ends with an untrapped error. A LINE
// may hold any byte: \xHH stands for the byte HH and \\ for a backslash, so that a test can
// pass bytes that a command line cannot carry (a NUL) or that a shell script would rather not.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/platform.hpp"
#include "runtime/program.hpp"
#include "tests/support/screen_test_module.hpp"

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string decode_line(std::string_view text) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            line += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
                   hex_digit(text[i + 2]) >= 0 && hex_digit(text[i + 3]) >= 0) {
            line += static_cast<char>(hex_digit(text[i + 2]) * 16 + hex_digit(text[i + 3]));
            i += 3;
        } else {
            line += text[i];
        }
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    talvor_test::screen_test::Script script;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--untrapped") {
            script.end_with_untrapped_error = true;
        } else {
            script.lines.push_back(decode_line(arg));
        }
    }
    talvor_test::screen_test::set_script(std::move(script));
    return talvor::runtime::run_program(talvor_test::screen_test::module_header(),
                                        talvor::runtime::platform::make_tail_area(""));
}
