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

// In the child: makes the terminal named `slave` its controlling terminal and its three
// standard handles, with IUTF8 as asked.
void become_terminal_session(const char* slave, bool iutf8) {
    ::setsid();
    const int fd = ::open(slave, O_RDWR);
    if (fd < 0) {
        ::_exit(126);
    }
    termios settings{};
    ::tcgetattr(fd, &settings);
    if (iutf8) {
        settings.c_iflag |= IUTF8;
    } else {
        settings.c_iflag &= static_cast<tcflag_t>(~IUTF8);
    }
    ::tcsetattr(fd, TCSANOW, &settings);
    for (int handle = 0; handle < 3; ++handle) {
        ::dup2(fd, handle);
    }
    if (fd > 2) {
        ::close(fd);
    }
}

}  // namespace

PtyRun run_on_pty(const std::vector<std::string>& args, const PtyOptions& options) {
    PtyRun result;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        return result;
    }
    const std::string slave = ::ptsname(master);
    const winsize size{24, static_cast<unsigned short>(options.columns), 0, 0};
    ::ioctl(master, TIOCSWINSZ, &size);

    std::vector<std::string> command = talvor_command(args);
    const std::vector<char*> argv = argv_of(command);

    const pid_t child = ::fork();
    if (child == 0) {
        ::close(master);
        become_terminal_session(slave.c_str(), options.iutf8);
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
    if (!result.hung && WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace talvor_test
