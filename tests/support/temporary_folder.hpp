// Where the tests put their scratch files: $TMPDIR when it is set and not empty, else /tmp.
#pragma once

#include <cstdlib>
#include <string>

namespace talvor_test {

// The folder for scratch files, without a trailing slash ("" for the root folder).
inline std::string temporary_folder() {
    const char* set = std::getenv("TMPDIR");
    std::string folder = set != nullptr && *set != '\0' ? set : "/tmp";
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// A template for mkstemp or mkdtemp: `name` followed by "-XXXXXX" in the scratch folder. Pass
// its data() to them; they replace the Xs in place.
inline std::string temporary_template(const char* name) {
    return temporary_folder() + "/" + name + "-XXXXXX";
}

}  // namespace talvor_test
