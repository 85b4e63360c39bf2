// Runs the built talvor binary as a child process and collects what it writes.
//
// Standard output goes to a pipe by default; other set-ups (a file, /dev/full, a closed handle,
// a read-only handle, a pipe whose reader has gone, a full non-blocking pipe, a terminal that
// has hung up) are chosen with Output. Standard error goes to a file, read back afterwards. A
// run that takes longer than the bound is killed and reported as hung: the bound only catches
// hangs, it is not a timing test.
#pragma once

#include <string>
#include <vector>

namespace talvor_test {

enum class Output {
    pipe,            // a pipe read by the test
    file,            // a regular file, read back afterwards
    dev_full,        // /dev/full: every write fails with ENOSPC
    closed,          // handle 1 closed
    read_only,       // handle 1 opened for reading only
    reader_gone,     // a pipe whose read end was closed before the run
    file_size_zero,  // a regular file under a file-size limit of 0 bytes
    // A regular file under a file-size limit of file_size_limit bytes.
    file_size_limited,
    // A pipe set to non-blocking and filled to the brim before the run; the test drains it only
    // after drain_delay_ms (the filler bytes are not part of `output`).
    full_nonblocking_pipe,
    // Standard input and output on a pseudo-terminal whose other side was closed before the run.
    hung_up_terminal,
};

inline constexpr long file_size_limit = 100;
inline constexpr int drain_delay_ms = 300;

struct RunResult {
    std::string output;    // the bytes written to standard output (pipe and file set-ups)
    int exit_status = -1;  // the exit status, or -1 when the run did not exit normally
    int signal = 0;        // the signal that ended the run, 0 when it exited
    bool hung = false;
    std::string error_output;  // the bytes written to standard error
    // full_nonblocking_pipe: the run had not ended when the test began to drain the pipe.
    bool waited_for_the_reader = false;
};

// The path of the binary under test, and the emulator to run it with (empty when native).
const std::string& talvor_binary();
// The emulator's command words that go before a binary of the build (none when native).
std::vector<std::string> emulator_command();

// The words that run the binary under test with `args`: the emulator's first when there is one.
// `argv_of` gives execv's argument vector over them (valid while `words` lives).
std::vector<std::string> talvor_command(const std::vector<std::string>& args);
std::vector<char*> argv_of(std::vector<std::string>& words);

RunResult run_talvor(const std::vector<std::string>& args, Output output = Output::pipe);

}  // namespace talvor_test
