// Helpers of the terminal tests: the commands under test and the expected rows.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_binary.hpp"
#include "tests/terminal/terminal_run.hpp"

namespace talvor_test {

// The tests that run in a tmux pane skip, and say why, where tmux is not on PATH. The tests on
// a bare pseudo-terminal need no tmux and run everywhere.
#define TALVOR_REQUIRE_TMUX()                                                                 \
    do {                                                                                      \
        if (!tmux_available()) {                                                              \
            GTEST_SKIP() << "tmux (Debian package tmux) is not on PATH; this test runs in a " \
                            "tmux pane";                                                      \
        }                                                                                     \
    } while (false)

inline std::vector<std::string> with_emulator(std::vector<std::string> command) {
    std::vector<std::string> full = emulator_command();
    full.insert(full.end(), command.begin(), command.end());
    return full;
}

inline std::vector<std::string> talvor_command(const std::vector<std::string>& args) {
    std::vector<std::string> command = {talvor_binary()};
    command.insert(command.end(), args.begin(), args.end());
    return with_emulator(command);
}

// `line` for the screen test program's command line: bytes other than printable ASCII as \xHH.
inline std::string program_argument(const std::string& line) {
    std::string out;
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\\') {
            out += "\\\\";
        } else if (b >= 32 && b < 127) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        }
    }
    return out;
}

// The screen test program printing `lines`, then, with `untrapped`, ending with an untrapped
// error.
inline std::vector<std::string> lines_command(const std::vector<std::string>& lines,
                                              bool untrapped = false) {
    std::vector<std::string> command = {SCREEN_TEST_PROGRAM};
    if (untrapped) {
        command.push_back("--untrapped");
    }
    for (const std::string& line : lines) {
        command.push_back(program_argument(line));
    }
    return with_emulator(command);
}

// The lines of a text in stream form (each ended by CR LF).
inline std::vector<std::string> stream_text_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Splits a UTF-8 text into its characters.
inline std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

// The rows that `lines` of glyphs fill on a screen `width` cells wide: each line starts a row
// and goes on to the next row after `width` characters.
inline std::vector<std::string> rows_of(const std::vector<std::string>& lines, int width) {
    std::vector<std::string> rows;
    // A captured row has no trailing blanks.
    const auto end_row = [&rows](std::string row) {
        while (!row.empty() && row.back() == ' ') {
            row.pop_back();
        }
        rows.push_back(row);
    };
    for (const std::string& line : lines) {
        std::string row;
        int in_row = 0;
        for (const std::string& c : characters(line)) {
            if (in_row == width) {
                end_row(row);
                row.clear();
                in_row = 0;
            }
            row += c;
            ++in_row;
        }
        end_row(row);
    }
    return rows;
}

}  // namespace talvor_test
