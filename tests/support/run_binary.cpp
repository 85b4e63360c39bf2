#include "tests/support/run_binary.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace talvor_test {
namespace {

constexpr int hang_bound_ms = 20'000;

std::vector<std::string> split_list(std::string_view list) {
    std::vector<std::string> items;
    std::size_t start = 0;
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

}  // namespace

const std::string& talvor_binary() {
    static const std::string path = TALVOR_BINARY;
    return path;
}

std::vector<std::string> emulator_command() {
    return split_list(TALVOR_EMULATOR);
}

RunResult run_talvor(const std::vector<std::string>& args, Output output) {
    std::vector<std::string> command = emulator_command();
    command.push_back(talvor_binary());
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : command) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);

    int pipe_fds[2] = {-1, -1};
    std::string file_path;
    if (output == Output::pipe || output == Output::reader_gone) {
        if (::pipe(pipe_fds) != 0) {
            return {};
        }
        if (output == Output::reader_gone) {
            ::close(pipe_fds[0]);
            pipe_fds[0] = -1;
        }
    }
    if (output == Output::file || output == Output::file_size_zero) {
        char name[] = "/tmp/talvor-e2e-XXXXXX";
        const int fd = ::mkstemp(name);
        ::close(fd);
        file_path = name;
    }

    const pid_t child = ::fork();
    if (child == 0) {
        const int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 2);
        switch (output) {
            case Output::pipe:
            case Output::reader_gone:
                ::dup2(pipe_fds[1], 1);
                break;
            case Output::file:
            case Output::file_size_zero: {
                const int fd = ::open(file_path.c_str(), O_WRONLY | O_TRUNC);
                ::dup2(fd, 1);
                if (output == Output::file_size_zero) {
                    const rlimit zero{0, 0};
                    ::setrlimit(RLIMIT_FSIZE, &zero);
                }
                break;
            }
            case Output::dev_full:
                ::dup2(::open("/dev/full", O_WRONLY), 1);
                break;
            case Output::closed:
                ::close(1);
                break;
            case Output::read_only:
                ::dup2(::open("/dev/null", O_RDONLY), 1);
                break;
        }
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
    if (pipe_fds[1] >= 0) {
        ::close(pipe_fds[1]);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(hang_bound_ms);
    if (pipe_fds[0] >= 0) {
        char buffer[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{pipe_fds[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
            if (ready <= 0) {
                if (ready < 0 && errno == EINTR) {
                    continue;
                }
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
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            break;
        }
        if (result.hung || std::chrono::steady_clock::now() > deadline) {
            result.hung = true;
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return result;
        }
        ::usleep(1000);
    }
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    if (!file_path.empty()) {
        result.output = read_file(file_path);
        ::unlink(file_path.c_str());
    }
    return result;
}

}  // namespace talvor_test
