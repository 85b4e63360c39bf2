#include "tests/terminal/terminal_run.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/temporary_folder.hpp"

namespace talvor_test {
namespace {

using Clock = std::chrono::steady_clock;

// Only catches a hang: a run on a loaded two-core machine, or under an emulator, takes well
// under a second per step.
constexpr auto hang_bound = std::chrono::seconds(20);
constexpr auto poll_interval = std::chrono::milliseconds(10);

template <class Condition>
bool poll_until(Condition done) {
    const auto deadline = Clock::now() + hang_bound;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(poll_interval);
    }
    return true;
}

// `word` as one word of a shell script: in single quotes, which keep every byte but NUL.
std::string shell_word(std::string_view word) {
    std::string out = "'";
    for (const char c : word) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Runs a program (found on PATH) and returns what it writes to its standard output. Its
// standard input is /dev/null.
std::string run_and_read(const std::vector<std::string>& argv) {
    int fds[2];
    if (::pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, 0);
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::unsetenv("TMUX");
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    const auto deadline = Clock::now() + hang_bound;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            ::kill(child, SIGKILL);
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return out;
}

std::vector<std::string> split_rows(const std::string& text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string row = text.substr(start, end - start);
        while (!row.empty() && row.back() == ' ') {
            row.pop_back();
        }
        rows.push_back(row);
        start = end + 1;
    }
    return rows;
}

// A new folder from a mkdtemp template.
std::string make_folder(std::string folder) {
    if (::mkdtemp(folder.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder " + folder + ": " + std::strerror(errno));
    }
    return folder;
}

// Whether `path` fits a Unix socket's address (with its NUL): tmux cannot use a longer one.
bool fits_a_socket_address(const std::string& path) {
    return path.size() < sizeof(sockaddr_un::sun_path);
}

// The file that execvp would run for `program`: the first executable regular file of that name
// in the folders of PATH (an empty entry is the current folder), or, with PATH unset, of the
// system's default search path. Empty when there is none.
std::string find_on_path(const std::string& program) {
    std::string list;
    if (const char* set = std::getenv("PATH"); set != nullptr) {
        list = set;
    } else if (const std::size_t size = ::confstr(_CS_PATH, nullptr, 0); size > 0) {
        list.resize(size);
        ::confstr(_CS_PATH, list.data(), size);
        list.resize(size - 1);
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = list.find(':', start);
        const std::string folder = list.substr(start, end == std::string::npos ? end : end - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == std::string::npos) {
            return {};
        }
        start = end + 1;
    }
}

}  // namespace

bool tmux_available() {
    return !find_on_path("tmux").empty();
}

TerminalRun::TerminalRun(const std::vector<std::string>& command, const TerminalOptions& options) {
    folder_ = make_folder(temporary_template("talvor-terminal"));
    // The server's socket is in the run's folder, unless that path is too long for a socket
    // (a deep TMPDIR): then in a short folder of its own in /tmp.
    socket_ = path("tmux");
    if (!fits_a_socket_address(socket_)) {
        socket_folder_ = make_folder("/tmp/talvor-tmux-XXXXXX");
        socket_ = socket_folder_ + "/tmux";
    }

    // The command's own process: writes its process id, then becomes the command, under a
    // UTF-8 locale as the pane is a UTF-8 terminal, whatever the test's own environment says,
    // with the signals asked for ignored (an ignored signal stays ignored across exec).
    std::string ignore;
    if (!options.ignored_signals.empty()) {
        ignore = "trap '' " + options.ignored_signals + "\n";
    }
    write_file(path("exec.sh"), "echo $$ > " + shell_word(path("pid")) +
                                    "\nLC_ALL=C.UTF-8; export LC_ALL\n" + ignore + "exec \"$@\"\n");

    std::string run = "sh " + shell_word(path("exec.sh"));
    for (const std::string& word : command) {
        run += " " + shell_word(word);
    }
    if (options.stdin_from_null) {
        run += " </dev/null";
    }
    run += "; echo $? > " + shell_word(path("status.part")) + "; mv " +
           shell_word(path("status.part")) + " " + shell_word(path("status"));
    if (options.stdout_to_pipe) {
        run = "{ " + run + "; } | cat";
    }

    std::string script;
    script += "printf '%s\\n' " + shell_word(start_marker) + "\n";
    if (!options.iutf8) {
        script += "stty -iutf8\n";
    }
    script += "stty -g > " + shell_word(path("before")) + "\n";
    script += "while [ ! -e " + shell_word(path("go")) + " ]; do sleep 0.01; done\n";
    script += run + "\n";
    script += "stty -g > " + shell_word(path("after")) + "\n";
    if (options.read_leftover_input) {
        // Single bytes, no echo, and a read that ends after 0.3 s without input.
        script += "stty -icanon -echo min 0 time 3\n";
        script += "cat > " + shell_word(path("leftover")) + "\n";
        script += "stty \"$(cat " + shell_word(path("before")) + ")\"\n";
    }
    script += "printf '%s\\n' " + shell_word(end_marker) + "\n";
    script += ": > " + shell_word(path("finished")) + "\n";
    script += "exec sleep 3600\n";
    write_file(path("run.sh"), script);

    tmux({"new-session", "-d", "-x", std::to_string(options.columns), "-y",
          std::to_string(options.rows), "-s", "main", "sh " + shell_word(path("run.sh"))});
    const bool started = poll_until([&] { return !settings_before().empty(); });
    if (!started) {
        throw std::runtime_error("the pane's script did not start");
    }
    title_before_ = pane_title();
    tmux({"pipe-pane", "-O", "-t", "main", "cat > " + shell_word(path("raw"))});
    const std::string tty =
        first_line(tmux({"display-message", "-p", "-t", "main", "#{pane_tty}"}));
    tty_fd_ = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (!options.typed_ahead.empty()) {
        tmux({"send-keys", "-t", "main", "-l", options.typed_ahead});
        // The keys are in the terminal's input once its echo shows them.
        if (!wait_for_text(options.typed_ahead)) {
            throw std::runtime_error("the typed-ahead keys did not arrive");
        }
    }
    write_file(path("go"), "");
}

TerminalRun::~TerminalRun() {
    if (tty_fd_ >= 0) {
        ::close(tty_fd_);
    }
    tmux({"kill-server"});
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    if (!socket_folder_.empty()) {
        std::filesystem::remove_all(socket_folder_, ignored);
    }
}

std::string TerminalRun::path(const char* name) const {
    return folder_ + "/" + name;
}

std::string TerminalRun::tmux(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_and_read(argv);
}

bool TerminalRun::command_ended() const {
    return std::filesystem::exists(path("status"));
}

bool TerminalRun::wait_finished() {
    const std::string end_line = std::string(end_marker) + "\r\n";
    return poll_until([&] { return std::filesystem::exists(path("finished")); }) &&
           wait_for_text(end_marker) &&
           poll_until([&] { return read_file(path("raw")).find(end_line) != std::string::npos; });
}

bool TerminalRun::wait_for_text(std::string_view text) {
    return poll_until([&] {
        for (const std::string& row : screen()) {
            if (row.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    });
}

bool TerminalRun::reads_lines() {
    termios settings{};
    return tty_fd_ >= 0 && ::tcgetattr(tty_fd_, &settings) == 0 && (settings.c_lflag & ICANON) != 0;
}

bool TerminalRun::wait_for_key_wait() {
    return poll_until([&] { return !reads_lines(); });
}

void TerminalRun::send_keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "main"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

void TerminalRun::send_signal(int signal_number) {
    const pid_t pid = static_cast<pid_t>(std::atol(read_file(path("pid")).c_str()));
    if (pid > 0) {
        ::kill(pid, signal_number);
    }
}

std::vector<std::string> TerminalRun::screen() const {
    return split_rows(tmux({"capture-pane", "-p", "-t", "main"}));
}

std::vector<std::string> TerminalRun::command_rows() const {
    const std::vector<std::string> rows = screen();
    std::vector<std::string> between;
    bool inside = false;
    for (const std::string& row : rows) {
        if (row == end_marker) {
            break;
        }
        if (inside) {
            between.push_back(row);
        }
        inside = inside || row == start_marker;
    }
    return between;
}

std::string TerminalRun::raw_output() const {
    const std::string received = read_file(path("raw"));
    const std::string end_line = std::string(end_marker) + "\r\n";
    const std::size_t end = received.rfind(end_line);
    // The terminal's line discipline sends every LF that a program writes as CR LF; undone
    // here, the bytes are exactly those that the command wrote.
    std::string written;
    const std::string_view kept = std::string_view(received).substr(0, end);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n') {
            continue;
        }
        written += kept[i];
    }
    return written;
}

std::string TerminalRun::pane_title() const {
    return first_line(tmux({"display-message", "-p", "-t", "main", "#{pane_title}"}));
}

int TerminalRun::exit_status() const {
    const std::string text = read_file(path("status"));
    return text.empty() ? -1 : std::atoi(text.c_str());
}

std::string TerminalRun::settings_before() const {
    return first_line(read_file(path("before")));
}

std::string TerminalRun::settings_after() const {
    return first_line(read_file(path("after")));
}

std::string TerminalRun::leftover_input() const {
    return read_file(path("leftover"));
}

}  // namespace talvor_test
