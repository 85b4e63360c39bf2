// One run of the built talvor binary on a fresh pseudo-terminal of its own, with a chosen
// locale environment and the terminal's UTF-8 flag (IUTF8) set or clear: what the program sends
// to the terminal, as read from the pseudo-terminal's master side.
//
// Unlike tmux, a bare pseudo-terminal re-encodes nothing, so the bytes are the program's own
// (after the terminal's LF to CR LF mapping).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace talvor_test {

// What the program's standard input is.
enum class PtyInput {
    same_terminal,   // the terminal of its output, as in an interactive shell
    null_device,     // /dev/null
    other_terminal,  // a second pseudo-terminal, whose IUTF8 flag is the opposite of the first's
};

struct PtyOptions {
    // Locale variables for the run; LC_ALL, LC_CTYPE and LANG are unset unless named here.
    std::vector<std::pair<std::string, std::string>> locale{};
    bool iutf8 = false;  // of the terminal that standard output and standard error go to
    int columns = 80;
    PtyInput input = PtyInput::same_terminal;
};

struct PtyRun {
    std::string output;  // everything the program wrote to the terminal
    int exit_status = -1;
    bool hung = false;
};

PtyRun run_on_pty(const std::vector<std::string>& args, const PtyOptions& options);

}  // namespace talvor_test
