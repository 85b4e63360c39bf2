// Prints the bytes that a run of the program in stream mode writes: the banner, then for each
// argument its lines, each ended by CR LF. An argument is one line of text, or --warning or
// --help for those fixed texts. The CI stages compare the program's output with it, so that the
// fixed texts have one copy, expected_output.hpp, for the C++ tests and the stages alike.
//
//   print_expected_run "255 (decimal) = FFh (hexadecimal)"
//   print_expected_run --warning --help
#include <cstdio>
#include <string>
#include <string_view>

#include "tests/support/expected_output.hpp"

int main(int argc, char** argv) {
    std::string out = talvor_test::banner;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--warning") {
            out += talvor_test::warning;
        } else if (argument == "--help") {
            out += talvor_test::help;
        } else {
            out += talvor_test::stream_lines({std::string(argument)});
        }
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
