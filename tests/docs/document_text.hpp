// Reading the documents of the source tree (README.md, docs/) for the tests that hold what they
// say to the program's own tables.
#pragma once

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace talvor_test {

// The text of `relative_path` below the source folder (TALVOR_SOURCE_DIR); throws when it
// cannot be read, so that a test never passes on a document it has not seen.
inline std::string read_document(std::string_view relative_path) {
    const std::string path = std::string(TALVOR_SOURCE_DIR) + "/" + std::string(relative_path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of `text`, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// `text` with every run of white space (line ends included) made one blank, so that a
// sentence is found however the document wraps it.
inline std::string squeeze_blanks(std::string_view text) {
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) {
            out += ' ';
        }
        blank = false;
        out += c;
    }
    return out;
}

}  // namespace talvor_test
