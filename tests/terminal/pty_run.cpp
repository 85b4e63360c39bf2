#include "tests/terminal/pty_run.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/run_binary.hpp"

namespace talvor_test {
namespace {

constexpr int hang_bound_ms = 20'000;

void set_iutf8(int fd, bool iutf8) {
    termios settings{};
    ::tcgetattr(fd, &settings);
    if (iutf8) {
        settings.c_iflag |= IUTF8;
    } else {
        settings.c_iflag &= static_cast<tcflag_t>(~IUTF8);
    }
    ::tcsetattr(fd, TCSANOW, &settings);
}

// In the child: makes the terminal named `slave` its controlling terminal and its three
// standard handles, with IUTF8 as asked; then puts on standard input what the options name
// (`other_slave`: the second terminal's name).
void become_terminal_session(const char* slave, const PtyOptions& options,
                             const std::string& other_slave) {
    ::setsid();
    const int fd = ::open(slave, O_RDWR);
    if (fd < 0) {
        ::_exit(126);
    }
    set_iutf8(fd, options.iutf8);
    for (int handle = 0; handle < 3; ++handle) {
        ::dup2(fd, handle);
    }
    if (fd > 2) {
        ::close(fd);
    }
    if (options.input == PtyInput::same_terminal) {
        return;
    }
    const bool null_device = options.input == PtyInput::null_device;
    const int input = ::open(null_device ? "/dev/null" : other_slave.c_str(), O_RDWR | O_NOCTTY);
    if (input < 0) {
        ::_exit(126);
    }
    if (!null_device) {
        set_iutf8(input, !options.iutf8);
    }
    ::dup2(input, 0);
    ::close(input);
}

// A pseudo-terminal's master side, unlocked, and its slave's name; -1 when none can be had.
int open_master(std::string& slave) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (master >= 0) {
            ::close(master);
        }
        return -1;
    }
    slave = ::ptsname(master);
    return master;
}

}  // namespace

PtyRun run_on_pty(const std::vector<std::string>& args, const PtyOptions& options) {
    PtyRun result;
    std::string slave;
    const int master = open_master(slave);
    if (master < 0) {
        return result;
    }
    // The second terminal, for standard input; its master is only held open.
    std::string other_slave;
    const int other_master =
        options.input == PtyInput::other_terminal ? open_master(other_slave) : -1;
    if (options.input == PtyInput::other_terminal && other_master < 0) {
        ::close(master);
        return result;
    }
    const winsize size{24, static_cast<unsigned short>(options.columns), 0, 0};
    ::ioctl(master, TIOCSWINSZ, &size);

    std::vector<std::string> command = talvor_command(args);
    const std::vector<char*> argv = argv_of(command);

    const pid_t child = ::fork();
    if (child == 0) {
        ::close(master);
        become_terminal_session(slave.c_str(), options, other_slave);
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            ::unsetenv(name);
        }
        for (const auto& [name, value] : options.locale) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    // The test keeps a handle of the terminal open, so that the master never sees it hung up
    // before the program has opened it; it reads until the program has ended and all that it
    // wrote has been read.
    const int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(hang_bound_ms);
    char buffer[4096];
    int status = 0;
    bool ended = false;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        const int ready = ::poll(&p, 1, ended ? 0 : 10);
        if (ready > 0 && (p.revents & POLLIN) != 0) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                result.output.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ended) {
            break;
        }
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!ended && std::chrono::steady_clock::now() > deadline) {
            result.hung = true;
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
    }
    ::close(held);
    ::close(master);
    if (other_master >= 0) {
        ::close(other_master);
    }
    if (!result.hung && WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace talvor_test
