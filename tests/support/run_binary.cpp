/*
 * Runs the built program as a child process with its standard output connected in one of several
 * ways, good or failing, and collects what it wrote and how it ended. run_talvor prepares the
 * output in the parent, forks, and lets the child rearrange descriptors 0 to 2 before it executes
 * the command. The parent then closes its own copies, drains the pipe if there is one, waits for
 * the child and only then reads the temporary files. One deadline covers both draining and
 * waiting, and a child that passes it is killed and reported as hung.
 */
#include "tests/support/run_binary.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temporary_folder.hpp"

namespace talvor_test {
namespace {

constexpr int hang_bound_ms = 20'000;

// Empty items are dropped: "a;;b" gives "a" at 0, an empty item at 2 that is skipped, then "b" at
// 3.
std::vector<std::string> split_list(std::string_view list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // `start` may equal the size after a closing ';', as in "a;" where it becomes 2: substr still
    // accepts that position and gives an empty item.
    while (start <= list.size() && !list.empty()) {
        const std::size_t end = list.find(';', start);
        const std::string_view item = list.substr(start, end - start);
        if (!item.empty()) {
            items.emplace_back(item);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return items;
}

// A file that cannot be opened gives the same empty text as an empty one. A read may return less
// than was asked, so the loop goes on until the end or an error, keeping what came before.
std::string read_file(const std::string& path) {
    std::string data;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return data;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

std::string temporary_file() {
    // mkstemp writes the unique name into this string's own buffer and creates the file, so the
    // returned name is that of an existing file, which the caller must unlink.
    std::string name = temporary_template("talvor-e2e");
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("cannot make a file " + name + ": " + std::strerror(errno));
    }
    ::close(fd);
    return name;
}

// Writes to the non-blocking `fd` until the pipe takes no more; returns the count written.
std::size_t fill_pipe(int fd, char filler) {
    std::size_t filled = 0;
    char block[4096];
    std::memset(block, filler, sizeof block);
    // Whole blocks first, then single bytes into what room is left in the last page.
    for (const std::size_t size : {sizeof block, std::size_t{1}}) {
        ssize_t n;
        // Ends when a full pipe makes write return -1. On a blocking descriptor the call would
        // wait for ever, since nobody is reading yet.
        while ((n = ::write(fd, block, size)) > 0) {
            filled += static_cast<std::size_t>(n);
        }
    }
    return filled;
}

// A pseudo-terminal whose master side is already closed: the descriptor of its other side.
int hung_up_terminal() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        return -1;
    }
    // The terminal has to be opened while the master still exists; closing the master afterwards
    // is what hangs it up. O_NOCTTY keeps it from becoming this process's controlling terminal.
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ::close(master);
    return terminal;
}

}  // namespace

const std::string& talvor_binary() {
    static const std::string path = TALVOR_BINARY;
    return path;
}

std::vector<std::string> emulator_command() {
    return split_list(TALVOR_EMULATOR);
}

std::vector<std::string> talvor_command(const std::vector<std::string>& args) {
    // The first word is the file to execute, so the emulator's words must come before the program.
    // execv does not search PATH, so that word has to be a path.
    std::vector<std::string> command = emulator_command();
    command.push_back(talvor_binary());
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// The pointers lead into the strings of `words`, which must stay alive and unchanged until execv
// has used them. The closing null is how execv finds the end.
std::vector<char*> argv_of(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

RunResult run_talvor(const std::vector<std::string>& args, Output output) {
    std::vector<std::string> command = talvor_command(args);
    const std::vector<char*> argv = argv_of(command);

    // -1 marks an end that is not open; the parent's later steps test for it and skip what this
    // kind of output does not use.
    int pipe_fds[2] = {-1, -1};
    std::string file_path;
    // Error output goes to a file, so the child can never stall on an error pipe that nobody
    // drains while the parent reads the other one.
    const std::string error_path = temporary_file();
    std::size_t filled = 0;
    constexpr char filler = '#';
    int terminal = -1;
    switch (output) {
        case Output::pipe:
        case Output::reader_gone:
        case Output::full_nonblocking_pipe:
            if (::pipe(pipe_fds) != 0) {
                return {};
            }
            // The read end goes before the fork, so the pipe has no reader from the child's first
            // write on.
            if (output == Output::reader_gone) {
                ::close(pipe_fds[0]);
                pipe_fds[0] = -1;
            }
            // O_NONBLOCK belongs to the open pipe, not to the descriptor number, so the child's
            // standard output has it too after fork and dup2.
            if (output == Output::full_nonblocking_pipe) {
                ::fcntl(pipe_fds[1], F_SETFL, ::fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
                filled = fill_pipe(pipe_fds[1], filler);
            }
            break;
        case Output::file:
        case Output::file_size_zero:
        case Output::file_size_limited:
            file_path = temporary_file();
            break;
        case Output::hung_up_terminal:
            terminal = hung_up_terminal();
            if (terminal < 0) {
                return {};
            }
            break;
        case Output::dev_full:
        case Output::closed:
        case Output::read_only:
            break;
    }

    const pid_t child = ::fork();
    if (child == 0) {
        const int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, 0);
        ::dup2(::open(error_path.c_str(), O_WRONLY | O_TRUNC), 2);
        switch (output) {
            case Output::pipe:
            case Output::reader_gone:
            case Output::full_nonblocking_pipe:
                ::dup2(pipe_fds[1], 1);
                break;
            case Output::file:
            case Output::file_size_zero:
            case Output::file_size_limited: {
                const int fd = ::open(file_path.c_str(), O_WRONLY | O_TRUNC);
                ::dup2(fd, 1);
                // Set for the child alone: a shell that wrote under it would itself be stopped.
                // Only the soft limit, the one that writes meet: a coverage build lifts it to the
                // hard limit to write its counters once the run's output is done.
                const rlim_t limit = output == Output::file_size_zero ? 0 : file_size_limit;
                if (output != Output::file) {
                    rlimit size_limit{};
                    ::getrlimit(RLIMIT_FSIZE, &size_limit);
                    size_limit.rlim_cur = limit;
                    ::setrlimit(RLIMIT_FSIZE, &size_limit);
                }
                break;
            }
            case Output::hung_up_terminal:
                ::dup2(terminal, 0);
                ::dup2(terminal, 1);
                break;
            // Every write to /dev/full fails with ENOSPC, as on a full disk.
            case Output::dev_full:
                ::dup2(::open("/dev/full", O_WRONLY), 1);
                break;
            case Output::closed:
                ::close(1);
                break;
            // The descriptor exists but is open for reading only, so a write to it fails with
            // EBADF.
            case Output::read_only:
                ::dup2(::open("/dev/null", O_RDONLY), 1);
                break;
        }
        // Drops the inherited copies, among them the pipe's read end: a child that held it would
        // count as a reader of its own output.
        for (int fd = 3; fd < 64; ++fd) {
            ::close(fd);
        }
        // The child starts with the default dispositions, as from a shell.
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    RunResult result;
    // While the parent holds a write end, the read loop below would never see the end of the pipe,
    // even after the child has gone.
    if (pipe_fds[1] >= 0) {
        ::close(pipe_fds[1]);
    }
    if (terminal >= 0) {
        ::close(terminal);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(hang_bound_ms);
    int status = 0;
    bool ended = false;
    // Leaves the child facing the full pipe for a while before anything is read. If it has already
    // ended, `status` is filled here and the wait loop below must be skipped, because a child can
    // be waited for only once.
    if (output == Output::full_nonblocking_pipe) {
        ::usleep(drain_delay_ms * 1000);
        ended = ::waitpid(child, &status, WNOHANG) == child;
        result.waited_for_the_reader = !ended;
    }
    if (pipe_fds[0] >= 0) {
        char buffer[4096];
        for (;;) {
            // Worked out anew each round, so that many small reads cannot stretch the bound: 15
            // seconds into the run, poll gets at most 5,000 ms. A negative timeout would make poll
            // wait for ever, hence the 0.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{pipe_fds[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
            if (ready <= 0) {
                if (ready < 0 && errno == EINTR) {
                    continue;
                }
                // Only a timeout counts as hung; another failure of poll just ends the reading.
                result.hung = ready == 0;
                break;
            }
            const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            result.output.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipe_fds[0]);
    }
    while (!ended) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            break;
        }
        // A child that hung while the pipe was read is killed at once; one that closed its output
        // but keeps running gets until the deadline. The waitpid after the kill collects it, so no
        // zombie stays behind.
        if (result.hung || std::chrono::steady_clock::now() > deadline) {
            result.hung = true;
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        ::usleep(1000);
    }
    // A run killed as hung has neither an exit status nor a signal of its own.
    if (!result.hung && WIFEXITED(status)) {
        // 127 can also mean that execv failed in the child.
        result.exit_status = WEXITSTATUS(status);
    } else if (!result.hung && WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    if (!file_path.empty()) {
        result.output = read_file(file_path);
        ::unlink(file_path.c_str());
    }
    result.error_output = read_file(error_path);
    ::unlink(error_path.c_str());
    if (output == Output::full_nonblocking_pipe) {
        // The filler comes first; a run that lost it or wrote into it has no output to show.
        if (result.output.size() >= filled && result.output.find_first_not_of(filler) >= filled) {
            // With 65,536 bytes of filler, the first other byte must be at index 65,536 or later.
            // If there is none, the search gives npos, which is larger still, and a program that
            // wrote nothing is left with empty output.
            result.output.erase(0, filled);
        } else {
            result.output = "filler lost: " + result.output;
        }
    }
    return result;
}

}  // namespace talvor_test
