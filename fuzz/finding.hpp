// What a fuzz target does with an input that breaks an invariant: it says which one and aborts,
// and libFuzzer keeps the input as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace talvor_fuzz {

[[noreturn]] inline void finding(const char* invariant, std::string_view text = {}) {
    std::fprintf(stderr, "finding: %s\n", invariant);
    if (!text.empty()) {
        std::fprintf(stderr, "text (%zu bytes):", text.size());
        for (const char c : text) {
            std::fprintf(stderr, " %02X", static_cast<unsigned char>(c));
        }
        std::fprintf(stderr, "\n");
    }
    std::abort();
}

}  // namespace talvor_fuzz
