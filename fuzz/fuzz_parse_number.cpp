// parse_number on arbitrary bytes. It returns a finite Double or raises error 6 (Overflow) or 13
// (Type mismatch), and 13 only for a text that holds a "%" or an "&" mark. The result depends on
// nothing but the text; case does not matter; leading white space does not matter; and only 255
// characters of the number proper are looked at (after a base form's prefix of at most two
// characters), so cutting the text beyond them changes nothing. parse_number_prefix reads as
// parse_number, bit for bit, and takes no more bytes than the text has; its bytes taken read
// alone as the same value and are taken whole. The try_ forms give the throwing forms' value and
// length on success, and the number they raise with the value and length 0 on an error.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <talvor/numtext.hpp>

#include "error/error.hpp"
#include "fuzz/finding.hpp"

namespace {

using talvor_fuzz::finding;

struct Reading {
    bool raised = false;
    talvor::ErrorCode code = 0;
    std::uint64_t bits = 0;

    friend bool operator==(const Reading&, const Reading&) = default;
};

Reading read(std::string_view text) {
    Reading r;
    try {
        const double value = talvor::numtext::parse_number(text);
        if (!std::isfinite(value)) {
            finding("a value that is not finite", text);
        }
        std::memcpy(&r.bits, &value, sizeof value);
    } catch (const talvor::RunError& error) {
        r.raised = true;
        r.code = error.code();
    }
    return r;
}

// parse_number_prefix's reading, its length beside it (0 when it raises).
struct PrefixReading {
    Reading reading;
    std::size_t length = 0;
};

PrefixReading read_prefix(std::string_view text) {
    PrefixReading r;
    try {
        const talvor::numtext::ParsedNumber parsed = talvor::numtext::parse_number_prefix(text);
        std::memcpy(&r.reading.bits, &parsed.value, sizeof parsed.value);
        r.length = parsed.length;
    } catch (const talvor::RunError& error) {
        r.reading.raised = true;
        r.reading.code = error.code();
    }
    return r;
}

// The try_ forms' readings, in the shape of the throwing forms'.
PrefixReading try_read_prefix(std::string_view text) {
    const talvor::numtext::PrefixResult result = talvor::numtext::try_parse_number_prefix(text);
    PrefixReading r;
    r.reading.raised = result.error != 0;
    r.reading.code = result.error;
    std::memcpy(&r.reading.bits, &result.value, sizeof result.value);
    r.length = result.length;
    return r;
}

Reading try_read(std::string_view text) {
    const talvor::numtext::NumberResult result = talvor::numtext::try_parse_number(text);
    Reading r;
    r.raised = result.error != 0;
    r.code = result.error;
    std::memcpy(&r.bits, &result.value, sizeof result.value);
    return r;
}

std::string upper_cased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return out;
}

// The prefix of a base form ("&H" or "&O") and the window of 255 characters after it.
constexpr std::size_t longest_examined = 2 + 255;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Reading reading = read(text);
    if (reading.raised) {
        if (reading.code != talvor::error_number::overflow &&
            reading.code != talvor::error_number::type_mismatch) {
            finding("an error other than Overflow and Type mismatch", text);
        }
        if (reading.code == talvor::error_number::type_mismatch &&
            text.find_first_of("%&") == std::string_view::npos) {
            finding("Type mismatch without a % or & mark", text);
        }
    }
    if (read(text) != reading) {
        finding("a second reading of the same text differs", text);
    }
    if (read(upper_cased(text)) != reading) {
        finding("upper-casing the text changes its reading", text);
    }
    if (read(" \t\n" + std::string(text)) != reading) {
        finding("leading white space changes the reading", text);
    }
    const PrefixReading prefix = read_prefix(text);
    if (prefix.reading != reading) {
        finding("parse_number_prefix reads otherwise than parse_number", text);
    }
    if (try_read(text) != reading) {
        finding("try_parse_number reads otherwise than parse_number", text);
    }
    const PrefixReading tried = try_read_prefix(text);
    if (tried.reading != prefix.reading || tried.length != prefix.length) {
        finding("try_parse_number_prefix reads otherwise than parse_number_prefix", text);
    }
    if (prefix.length > text.size()) {
        finding("parse_number_prefix takes more bytes than the text has", text);
    }
    if (!reading.raised) {
        const PrefixReading taken = read_prefix(text.substr(0, prefix.length));
        if (taken.reading != reading || taken.length != prefix.length) {
            finding("the bytes that parse_number_prefix takes read otherwise alone", text);
        }
    }
    const std::size_t start = text.find_first_not_of(" \t\n");
    if (start != std::string_view::npos && text.size() - start > longest_examined) {
        if (read(text.substr(0, start + longest_examined)) != reading) {
            finding("a character past the 255-character window changes the reading", text);
        }
    }
    return 0;
}
