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

// A run whose terminal hangs up while its output is stopped, as when the window of `xterm -e`
// or the connection of `ssh -t` is closed after Ctrl-S: the program is the session leader of a
// fresh pseudo-terminal (its controlling terminal, and its standard input and output), the
// terminal's stop character has stopped output before the program starts, and once the program
// is blocked writing (or waiting to write, with non-blocking output) the terminal's other side
// is closed. Standard error is a pipe.
struct HangUpRun {
    int exit_status = -1;  // -1 when the run did not exit normally
    int signal = 0;        // the signal that ended the run, 0 when it exited
    bool hung = false;
    bool output_stopped = false;  // the terminal reported its output stopped before the start
    bool blocked_before_hang_up = false;  // the program was seen waiting, blocked in its output
    std::string error_output;
};

HangUpRun run_hung_up_on_pty(const std::vector<std::string>& args, bool nonblocking_output);

// Where a traced run is stopped when its terminal hangs up.
enum class StopPoint {
    exec,  // right after exec, before the C library's start-up (or the loader) has run
    main,  // at main's first instruction: the C library's start-up and the constructors are done
};

// A run that is the session leader of a fresh pseudo-terminal (its controlling terminal, and its
// standard input and output; standard error is a pipe) and is held by ptrace at `point`: there
// the terminal's other side is closed, which sends the session leader SIGHUP at once, and then
// the run is let go. Nothing depends on timing: the hang-up happens while the run is stopped.
// `skipped` says why the run could not be made (ptrace not allowed, an emulator between the
// test and the program, a machine the breakpoint is not written for); the other fields are then
// unset.
struct StoppedHangUpRun {
    std::string skipped;
    int exit_status = -1;  // -1 when the run did not exit normally
    int signal = 0;        // the signal that ended the run, 0 when it exited
    bool hung = false;
    std::string error_output;
};

StoppedHangUpRun run_hung_up_while_stopped(const std::vector<std::string>& args, StopPoint point);

}  // namespace talvor_test
