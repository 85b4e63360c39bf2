#include "tests/terminal/pty_run.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/user.h>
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

namespace {

// What /proc/<pid>/stat tells of process `pid`: whether it is sleeping, and the processor time
// that all its threads have taken so far, in clock ticks.
struct ProcessState {
    bool sleeping = false;
    unsigned long long ticks = 0;
};

ProcessState state_of(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    // After the command's name in parentheses: the state, then the fields up to utime and
    // stime, the 12th and 13th after the state.
    const std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) {
        return {};
    }
    std::istringstream fields(line.substr(name_end + 1));
    std::string state;
    fields >> state;
    std::string skipped;
    for (int i = 0; i < 10; ++i) {
        fields >> skipped;
    }
    unsigned long long user = 0;
    unsigned long long system = 0;
    fields >> user >> system;
    return {state == "S", user + system};
}

// Whether process `pid` waits, here in a write or a poll of its stopped terminal (the only calls
// of the program that can block): it sleeps and takes no processor time over several looks in a
// row. Neither the system call's number (which an emulator's process gives as the host's) nor
// the kernel's name for the wait is needed.
bool waits_to_write(pid_t pid) {
    const ProcessState first = state_of(pid);
    for (int look = 0; look < 4; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        const ProcessState now = state_of(pid);
        if (!first.sleeping || !now.sleeping || now.ticks != first.ticks) {
            return false;
        }
    }
    return true;
}

// Reads the pipe `fd` until its writers have all gone. Called once the run has ended, when the
// program's handle of it is closed, so the end is certain and needs no bound.
std::string read_to_end(int fd) {
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// In the child of a run on a fresh pty: the session leader of the terminal `slave`, which is
// its standard input and output and so its controlling terminal, standard error the write end
// of `error_pipe`, SIGHUP and SIGPIPE at their default actions whatever the test had; every
// other descriptor of the test's (the master, the held slave, the pipe's read end) closed.
// Ends the child with status 126 when the terminal cannot be opened.
void become_session_leader_of(const std::string& slave, int master, int held,
                              const int error_pipe[2]) {
    ::close(master);
    ::close(held);
    ::close(error_pipe[0]);
    ::setsid();
    const int fd = ::open(slave.c_str(), O_RDWR);
    if (fd < 0) {
        ::_exit(126);
    }
    ::dup2(fd, 0);
    ::dup2(fd, 1);
    ::dup2(error_pipe[1], 2);
    if (fd > 2) {
        ::close(fd);
    }
    ::close(error_pipe[1]);
    for (const int signal_number : {SIGHUP, SIGPIPE}) {
        ::signal(signal_number, SIG_DFL);
    }
}

// Waits for `child` to end, its wait status in `status`, for at most hang_bound_ms; a child
// still running then is killed and reaped, and the answer is false (it hung).
bool ends_within_bound(pid_t child, int& status) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(hang_bound_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

// Stops the output of the terminal whose master is `master`, as a user's Ctrl-S does: the stop
// character typed at the terminal, with IXON set on its slave side `slave_fd` (held open, so
// that the line discipline takes the character). The line discipline takes typed input in a
// kernel worker, some time after the master's write has returned; a program started before
// then writes freely. So the stop is waited for: in packet mode the master is told of it by a
// status byte with TIOCPKT_STOP set, which stays there until read, however late the test
// looks. False when the stop could not be made, or was not reported within the bound.
bool stop_output(int master, int slave_fd) {
    termios settings{};
    if (::tcgetattr(slave_fd, &settings) != 0) {
        return false;
    }
    settings.c_iflag |= IXON;
    int packet_mode = 1;
    const char stop = static_cast<char>(settings.c_cc[VSTOP]);
    if (::tcsetattr(slave_fd, TCSANOW, &settings) != 0 ||
        ::ioctl(master, TIOCPKT, &packet_mode) != 0 || ::write(master, &stop, 1) != 1) {
        return false;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(hang_bound_ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{master, POLLIN | POLLPRI, 0};
        const int ready = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        // A read in packet mode gives one status byte alone, or TIOCPKT_DATA and data.
        unsigned char packet[64];
        const ssize_t n = ::read(master, packet, sizeof packet);
        if (n <= 0) {
            return false;
        }
        if (packet[0] != TIOCPKT_DATA && (packet[0] & TIOCPKT_STOP) != 0) {
            return true;
        }
    }
}

}  // namespace

HangUpRun run_hung_up_on_pty(const std::vector<std::string>& args, bool nonblocking_output) {
    HangUpRun result;
    std::string slave;
    const int master = open_master(slave);
    int error_pipe[2];
    if (master < 0 || ::pipe(error_pipe) != 0) {
        return result;
    }
    const winsize size{24, 80, 0, 0};
    ::ioctl(master, TIOCSWINSZ, &size);
    // Output is stopped before the program starts, so that its first write to the terminal
    // waits; the test keeps the slave side open until the hang-up.
    const int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (held < 0 || !stop_output(master, held)) {
        if (held >= 0) {
            ::close(held);
        }
        ::close(master);
        ::close(error_pipe[0]);
        ::close(error_pipe[1]);
        return result;
    }
    result.output_stopped = true;

    std::vector<std::string> command = talvor_command(args);
    const std::vector<char*> argv = argv_of(command);
    const pid_t child = ::fork();
    if (child == 0) {
        become_session_leader_of(slave, master, held, error_pipe);
        if (nonblocking_output) {
            ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(error_pipe[1]);

    // The program must come to wait in a write or a poll: its output is stopped, so its first
    // write to the terminal waits, and goes on waiting until the hang-up. The state lasts, so
    // the bound only catches a program that never writes or never waits. Then its terminal
    // goes, and the run must end within the bound.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(hang_bound_ms);
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        if (waits_to_write(child)) {
            result.blocked_before_hang_up = true;
            break;
        }
        ended = ::waitpid(child, &status, WNOHANG) == child;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(held);
    ::close(master);

    result.hung = !ended && !ends_within_bound(child, status);
    result.error_output = read_to_end(error_pipe[0]);
    ::close(error_pipe[0]);
    if (!result.hung && WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    }
    if (!result.hung && WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

namespace {

// The offset of `name`'s code in the ELF file `path` (of this build's own class and machine) and
// the file's entry point, both as linked: a position-independent program adds its load address
// to each. False when the file has no symbol table or no such function.
bool linked_addresses(const std::string& path, const char* name, ElfW(Addr) & function,
                      ElfW(Addr) & entry) {
    std::ifstream file(path, std::ios::binary);
    const std::string image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ElfW(Ehdr) header{};
    if (image.size() < sizeof header) {
        return false;
    }
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_shoff == 0 ||
        header.e_shoff + std::size_t{header.e_shnum} * sizeof(ElfW(Shdr)) > image.size()) {
        return false;
    }
    entry = header.e_entry;
    const auto section = [&](std::size_t index) {
        ElfW(Shdr) s{};
        std::memcpy(&s, image.data() + header.e_shoff + index * sizeof s, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const ElfW(Shdr) symbols = section(i);
        if (symbols.sh_type != SHT_SYMTAB || symbols.sh_link >= header.e_shnum) {
            continue;
        }
        const ElfW(Shdr) names = section(symbols.sh_link);
        for (std::size_t at = 0; at + sizeof(ElfW(Sym)) <= symbols.sh_size;
             at += sizeof(ElfW(Sym))) {
            ElfW(Sym) symbol{};
            if (symbols.sh_offset + at + sizeof symbol > image.size()) {
                return false;
            }
            std::memcpy(&symbol, image.data() + symbols.sh_offset + at, sizeof symbol);
            const std::size_t name_at = names.sh_offset + symbol.st_name;
            if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_value != 0 &&
                name_at < image.size() && std::strcmp(image.c_str() + name_at, name) == 0) {
                function = symbol.st_value;
                return true;
            }
        }
    }
    return false;
}

// The entry point of process `pid` as loaded (AT_ENTRY of its auxiliary vector); 0 if unknown.
ElfW(Addr) loaded_entry(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/auxv", std::ios::binary);
    ElfW(auxv_t) item{};
    while (file.read(reinterpret_cast<char*>(&item), sizeof item)) {
        if (item.a_type == AT_ENTRY) {
            return item.a_un.a_val;
        }
    }
    return 0;
}

// Lets the stopped, traced process `pid` run on to `address` with a breakpoint there, and puts
// the instruction back once it stops on it, leaving it stopped at that address. Written for x86
// (INT3, and the instruction pointer set back over it); false elsewhere, or when the process
// does not stop there.
bool run_to(pid_t pid, ElfW(Addr) address) {
#if defined(__x86_64__) || defined(__i386__)
    errno = 0;
    void* const at = reinterpret_cast<void*>(address);
    const long original = ::ptrace(PTRACE_PEEKTEXT, pid, at, nullptr);
    if (errno != 0) {
        return false;
    }
    const long trap = static_cast<long>((static_cast<unsigned long>(original) & ~0xFFUL) | 0xCCUL);
    if (::ptrace(PTRACE_POKETEXT, pid, at, reinterpret_cast<void*>(trap)) != 0 ||
        ::ptrace(PTRACE_CONT, pid, nullptr, nullptr) != 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) || WSTOPSIG(status) != SIGTRAP) {
        return false;
    }
    user_regs_struct registers{};
    if (::ptrace(PTRACE_GETREGS, pid, nullptr, &registers) != 0) {
        return false;
    }
#if defined(__x86_64__)
    auto& instruction = registers.rip;
#else
    auto& instruction = registers.eip;
#endif
    if (static_cast<ElfW(Addr)>(instruction) != address + 1) {
        return false;
    }
    instruction = static_cast<std::remove_reference_t<decltype(instruction)>>(address);
    return ::ptrace(PTRACE_POKETEXT, pid, at, reinterpret_cast<void*>(original)) == 0 &&
           ::ptrace(PTRACE_SETREGS, pid, nullptr, &registers) == 0;
#else
    static_cast<void>(pid);
    static_cast<void>(address);
    return false;
#endif
}

constexpr int traceme_refused = 125;

}  // namespace

StoppedHangUpRun run_hung_up_while_stopped(const std::vector<std::string>& args, StopPoint point) {
    StoppedHangUpRun result;
    if (!emulator_command().empty()) {
        result.skipped = "the program runs under an emulator, which ptrace would trace instead";
        return result;
    }
#if !defined(__x86_64__) && !defined(__i386__)
    if (point == StopPoint::main) {
        result.skipped = "the breakpoint at main is written for x86 only";
        return result;
    }
#endif
    ElfW(Addr) main_linked = 0;
    ElfW(Addr) entry_linked = 0;
    if (point == StopPoint::main &&
        !linked_addresses(talvor_binary(), "main", main_linked, entry_linked)) {
        result.skipped = "the program has no symbol table that names main";
        return result;
    }
    std::string slave;
    const int master = open_master(slave);
    int error_pipe[2];
    if (master < 0 || ::pipe(error_pipe) != 0) {
        result.skipped = "no pseudo-terminal or pipe could be made";
        return result;
    }
    const int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY);

    std::vector<std::string> command = talvor_command(args);
    const std::vector<char*> argv = argv_of(command);
    const pid_t child = ::fork();
    if (child == 0) {
        become_session_leader_of(slave, master, held, error_pipe);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            ::_exit(traceme_refused);
        }
        // The exec stops the traced child with SIGTRAP before its first instruction.
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(error_pipe[1]);

    int status = 0;
    bool stopped =
        ::waitpid(child, &status, 0) == child && WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP;
    if (!stopped && WIFEXITED(status) && WEXITSTATUS(status) == traceme_refused) {
        result.skipped = "ptrace is not allowed here (PTRACE_TRACEME refused)";
    } else if (stopped && point == StopPoint::main) {
        const ElfW(Addr) entry = loaded_entry(child);
        stopped = entry != 0 && run_to(child, entry - entry_linked + main_linked);
        if (!stopped) {
            result.skipped = "the run could not be stopped at main";
        }
    } else if (!stopped) {
        result.skipped = "the run did not stop at exec";
    }
    // The hang-up: the terminal's other side goes while the run is stopped. The kernel sends the
    // session leader SIGHUP there and then; it is pending when the run goes on.
    if (held >= 0) {
        ::close(held);
    }
    ::close(master);
    if (stopped) {
        ::ptrace(PTRACE_DETACH, child, nullptr, nullptr);
    } else {
        ::kill(child, SIGKILL);
    }
    result.hung = !ends_within_bound(child, status);
    result.error_output = read_to_end(error_pipe[0]);
    ::close(error_pipe[0]);
    if (!result.skipped.empty()) {
        return result;
    }
    if (!result.hung && WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    }
    if (!result.hung && WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace talvor_test
