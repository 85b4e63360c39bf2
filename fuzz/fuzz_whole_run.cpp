// A whole run in memory, from the command-tail bytes to the output bytes, on a working device and
// on a failing one.
//
// On a working device the output is the banner followed by one of the three shapes: the help
// screen exactly when the normalised text is empty or "/?"; otherwise either the warning lines
// and the help screen, or one result line whose left part is the normalised text (in the "&H"
// form for a hexadecimal text, or "0" for a decimal one whose value is 0) and whose right part
// is hexadecimal or decimal digits. On a device that fails every n-th byte the run still ends
// with status 0 after a bounded number of writes, having trapped at most 8 errors, and the bytes
// before the first failure are those of the working run. On a terminal of any width, working or
// failing, the run traps the same errors as the working stream run (a conversion error or none):
// screen output cannot fail.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converter/converter.hpp"
#include "fuzz/finding.hpp"
#include "runtime/platform.hpp"
#include "runtime/program.hpp"
#include "tests/support/expected_output.hpp"
#include "tests/support/fake_device.hpp"
#include "tests/support/write_failures.hpp"

namespace {

using talvor_fuzz::finding;
using talvor_test::banner;
using talvor_test::help;
using talvor_test::warning;

std::string run(talvor_test::FakeDevice& device, std::string_view tail) {
    talvor_test::DeviceGuard guard(device);
    const int status = talvor::runtime::run_program(
        talvor::converter::module_header(), talvor::runtime::platform::make_tail_area(tail));
    if (status != 0) {
        finding("an exit status other than 0", tail);
    }
    return device.output;
}

// The command text as the converter sees it: the first 126 bytes, ended at a CR or NUL, leading
// and trailing blanks removed, a to z upper-cased.
std::string normalised(std::string_view tail) {
    tail = tail.substr(0, 126);
    tail = tail.substr(0, tail.find_first_of(std::string_view("\r\0", 2)));
    const std::size_t first = tail.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    std::string text(tail.substr(first, tail.find_last_not_of(' ') + 1 - first));
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return text;
}

// A text as the stream writes it: every CR and LF becomes CR LF.
std::string in_stream(std::string_view text) {
    std::string out;
    for (const char c : text) {
        out += c == '\r' || c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

bool all_of(std::string_view text, std::string_view allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

bool is_result_line(std::string_view line, const std::string& text) {
    constexpr std::string_view line_end = "\r\n";
    if (line.size() < line_end.size() || line.substr(line.size() - 2) != line_end) {
        return false;
    }
    line.remove_suffix(line_end.size());
    const bool prefix = text.starts_with("&H");
    if (prefix || text.ends_with('H')) {
        const std::string shown = in_stream(prefix ? text : "&H" + text.substr(0, text.size() - 1));
        constexpr std::string_view middle = " (hexadecimal) = ";
        constexpr std::string_view end = " (decimal)";
        if (!line.starts_with(shown + std::string(middle)) || !line.ends_with(end)) {
            return false;
        }
        std::string_view digits = line.substr(
            shown.size() + middle.size(), line.size() - shown.size() - middle.size() - end.size());
        // A base form reads as an integer: its decimal digits without leading zeros, a "-" in
        // front of a negative one.
        const bool negative = digits.starts_with('-');
        if (negative) {
            digits.remove_prefix(1);
        }
        return digits.size() <= 16 && all_of(digits, "0123456789") &&
               (digits[0] != '0' || (digits.size() == 1 && !negative));
    }
    constexpr std::string_view middle = " (decimal) = ";
    constexpr std::string_view end = "h (hexadecimal)";
    if (!line.ends_with(end)) {
        return false;
    }
    for (const std::string& shown : {in_stream(text), std::string("0")}) {
        if (!line.starts_with(shown + std::string(middle))) {
            continue;
        }
        const std::string_view digits = line.substr(
            shown.size() + middle.size(), line.size() - shown.size() - middle.size() - end.size());
        // Up to 8 upper-case digits without leading zeros; a text shown as 0 has the value 0.
        if (digits.size() <= 8 && all_of(digits, "0123456789ABCDEF") &&
            (digits[0] != '0' || digits.size() == 1) && (shown != "0" || digits == "0")) {
            return true;
        }
    }
    return false;
}

// The failures a write can end in, lost bytes and run-time errors alike: the codes of the tests'
// own write-failure table that neither retry nor wait (tests/support/write_failures.hpp).
const std::vector<int> failure_codes = [] {
    std::vector<int> codes;
    for (const talvor_test::FailureClass& c : talvor_test::layer_failure_classes()) {
        codes.push_back(c.system_code);
    }
    return codes;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view tail(reinterpret_cast<const char*>(data), size);

    talvor_test::FakeDevice working;
    const std::string output = run(working, tail);
    if (!output.starts_with(banner)) {
        finding("the output does not start with the banner", tail);
    }
    const std::string_view after = std::string_view(output).substr(banner.size());
    const std::string text = normalised(tail);
    const bool help_request = text.empty() || text == "/?";
    if (help_request != (after == help)) {
        finding("the help screen without a help request, or a help request without it", tail);
    }
    if (!help_request && after != warning + help && !is_result_line(after, text)) {
        finding("an output of none of the three shapes", tail);
    }
    const int conversion_errors = talvor::runtime::error_state().trapped_errors;

    // The failure rule comes from the text, so that the fuzzer varies it too.
    std::uint32_t hash = 2166136261u;
    for (const char c : tail) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    const std::size_t every = 1 + hash % 700;
    const int error = failure_codes[(hash >> 16) % failure_codes.size()];
    talvor_test::FakeDevice failing;
    failing.failure = talvor_test::fail_every(every, error);
    const std::string broken = run(failing, tail);
    if (talvor::runtime::error_state().trapped_errors > talvor::runtime::max_trapped_errors) {
        finding("more than 8 trapped errors", tail);
    }
    // The banner, a result line, at most 8 trapped errors each followed by at most the warning
    // and the help screen, and one report: a few thousand bytes.
    if (failing.position > 20'000) {
        finding("too many bytes offered to a failing device", tail);
    }
    const std::size_t first_failure = every - 1;
    if (broken.compare(0, first_failure, output, 0, first_failure) != 0) {
        finding("the bytes before the first failure differ from the working run's", tail);
    }

    talvor_test::FakeDevice terminal;
    terminal.stdout_terminal = true;
    terminal.columns = static_cast<int>(hash % 300);  // 0: a terminal that reports no width
    if ((hash & 0x100) != 0) {
        terminal.failure = talvor_test::fail_every(every, error);
    }
    run(terminal, tail);
    if (talvor::runtime::error_state().trapped_errors != conversion_errors) {
        finding("a write failure on a terminal was trapped", tail);
    }
    return 0;
}
