// The POSIX platform layer.
#include "runtime/platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "error/error.hpp"
#include "runtime/locale_character_set.hpp"
#include "runtime/platform_shared.hpp"

#ifdef TALVOR_COVERAGE
#include <sys/resource.h>

// gcov's run time, linked in by --coverage: writes the counters of every instrumented object to
// its .gcda file.
extern "C" void __gcov_dump();
#endif

namespace talvor::runtime::platform {
namespace {

// A coverage build writes its counters here. gcov does so by itself when a process calls exit
// or returns from main, but the program ends by _exit or by a signal, which skip that: every way
// out calls this first. In any other build it does nothing.
//
// A file-size limit that the run was given is meant for its output, which is done by now; under
// it the counters' files would be cut short, and gcov would say so on standard error. So the
// soft limit is raised to the hard one first.
void flush_coverage() noexcept {
#ifdef TALVOR_COVERAGE
    rlimit size_limit{};
    if (::getrlimit(RLIMIT_FSIZE, &size_limit) == 0 && size_limit.rlim_cur != size_limit.rlim_max) {
        size_limit.rlim_cur = size_limit.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &size_limit);
    }
    __gcov_dump();
#endif
}

class SystemDevice final : public Device {
  public:
    long write(int fd, const void* data, std::size_t size) noexcept override {
        const ssize_t n = ::write(fd, data, size);
        return n < 0 ? -errno : static_cast<long>(n);
    }

    void wait_writable(int fd) noexcept override {
        pollfd p{fd, POLLOUT, 0};
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
    }

    void cursor(int fd, CursorOperation operation) noexcept override;

    bool is_terminal(int fd) noexcept override { return ::isatty(fd) == 1; }

    int terminal_columns(int fd) noexcept override {
        winsize ws{};
        if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) {
            return 0;
        }
        return ws.ws_col;
    }

    // The locale's codeset, or the terminal's IUTF8 flag where the locale names none.
    CharacterSet terminal_character_set(int fd) noexcept override {
        termios settings{};
        const bool takes_utf8 = ::tcgetattr(fd, &settings) == 0 && (settings.c_iflag & IUTF8) != 0;
        const LocaleVariables variables{std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                        std::getenv("LANG")};
        return runtime::terminal_character_set(variables, takes_utf8);
    }

    void wait_for_key() noexcept override;
};

// A terminal's sequence for `operation`, written to `text`; returns its length. They are
// ECMA-48's: CUP, CUU and CUD with their default parameters left out, ED 2 (the whole screen)
// and CHA with the column.
std::size_t terminal_sequence(CursorOperation operation, char (&text)[8]) noexcept {
    text[0] = '\x1b';
    text[1] = '[';
    std::size_t n = 2;
    switch (operation.kind) {
        case CursorOperation::Kind::home:
            text[n++] = 'H';
            break;
        case CursorOperation::Kind::clear_screen:
            text[n++] = '2';
            text[n++] = 'J';
            break;
        case CursorOperation::Kind::row_up:
            text[n++] = 'A';
            break;
        case CursorOperation::Kind::row_down:
            text[n++] = 'B';
            break;
        case CursorOperation::Kind::to_column: {
            const unsigned column = operation.column;
            if (column >= 100) {
                text[n++] = static_cast<char>('0' + column / 100);
            }
            if (column >= 10) {
                text[n++] = static_cast<char>('0' + column / 10 % 10);
            }
            text[n++] = static_cast<char>('0' + column % 10);
            text[n++] = 'G';
            break;
        }
    }
    return n;
}

// The sequence goes out in one piece, through the write loop, as the screen layer's text does:
// an interrupted write is retried, a busy terminal waited for, and any other failure drops the
// rest of it.
void SystemDevice::cursor(int fd, CursorOperation operation) noexcept {
    char text[8];
    static_cast<void>(write_all(fd, text, terminal_sequence(operation, text)));
}

// The terminal settings to put back if a signal ends the wait for a key.
termios saved_settings{};
volatile std::sig_atomic_t settings_saved = 0;

// The signals that can end the wait. With signal keys off none of them comes from the
// keyboard (Ctrl-C and Ctrl-\ are keys then), but another process or a hang-up can send them.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::size_t ending_signal_count = sizeof ending_signals / sizeof ending_signals[0];

// Whether the process was started with SIGHUP ignored (under nohup), noted before start-up
// ignores it for the run itself; and whether that has been done.
bool hang_up_inherited_ignored = false;
bool hang_up_taken_over = false;

// Ignores SIGHUP, once per process, noting what was inherited. The old disposition is read and
// the new one set in one call, so that no moment lies between the two.
void take_over_hang_up() noexcept {
    if (hang_up_taken_over) {
        return;
    }
    hang_up_taken_over = true;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction inherited {};
    // sigaction fails only for a number that is no signal or cannot be caught.
    if (sigaction(SIGHUP, &ignore, &inherited) == 0) {
        hang_up_inherited_ignored = inherited.sa_handler == SIG_IGN;
    }
}

// Whether the run was started with `signal_number`, one of the ending signals, ignored. SIG_IGN
// survives exec and a handler does not, so that and the default are all a run can inherit.
// Nothing in the run changes the dispositions of SIGTERM, SIGINT and SIGQUIT before the key
// prompt, so theirs now is the inherited one; SIGHUP's was noted before start-up ignored it.
bool inherited_as_ignored(int signal_number) noexcept {
    if (signal_number == SIGHUP) {
        return hang_up_inherited_ignored;
    }
    struct sigaction now {};
    return sigaction(signal_number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

// The earliest point of the process that the program's own code controls: the C library runs
// the functions of the pre-initialisation array before any constructor (in a static program
// right after its own start-up; in a dynamic one the loader runs them once the libraries are
// relocated, before their initialisers). From here on a hang-up cannot end the run by SIGHUP;
// before it (exec, the C library's start-up, the loader) it ends the run as it ends any
// program. The array's entries are the executable's own: the run time is linked into programs
// only.
void take_over_hang_up_at_start(int /*argc*/, char** /*argv*/, char** /*envp*/) noexcept {
    take_over_hang_up();
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const take_over_hang_up_entry)(
    int, char**, char**) = take_over_hang_up_at_start;

// Puts the settings back and ends the process by the same signal, as if the handler had not
// been there. The signal is blocked while its handler runs, so the raised one arrives when the
// handler returns, with the default action in force (never an inherited SIG_IGN: such a signal
// gets no handler). (A coverage build writes its counters first. The handler is in place only
// while the wait sets the terminal and reads the key, so it interrupts no allocation or file
// writing that gcov's own could run into.)
void restore_and_reraise(int signal_number) {
    if (settings_saved != 0) {
        ::tcsetattr(standard_input, TCSANOW, &saved_settings);
    }
    flush_coverage();
    // Neither fails for a signal that has just arrived, and a handler could do nothing about it.
    static_cast<void>(std::signal(signal_number, SIG_DFL));
    static_cast<void>(std::raise(signal_number));
}

void read_one_key() noexcept {
    unsigned char key[32];
    ssize_t n;
    do {
        n = ::read(standard_input, key, sizeof key);
    } while (n < 0 && errno == EINTR);
    // The rest of a key that sends several bytes (an arrow, a function key) arrives with its
    // first byte; whatever else is in the input by now is dropped too, so that none of it
    // reaches the program that reads the terminal next.
    if (n > 0) {
        ::tcflush(standard_input, TCIFLUSH);
    }
}

void SystemDevice::wait_for_key() noexcept {
    termios settings{};
    if (::tcgetattr(standard_input, &settings) != 0) {
        return;
    }
    saved_settings = settings;
    settings_saved = 1;
    struct sigaction restore {};
    restore.sa_handler = restore_and_reraise;
    sigemptyset(&restore.sa_mask);
    // A signal that the run inherited as ignored stays ignored, so that a run under nohup or a
    // background job of a script (SIGINT and SIGQUIT ignored) keeps waiting when it comes, as
    // it would without the prompt; each other one gets the handler.
    bool handled[ending_signal_count] = {};
    struct sigaction previous[ending_signal_count] {};
    for (std::size_t i = 0; i < ending_signal_count; ++i) {
        handled[i] = !inherited_as_ignored(ending_signals[i]);
        if (handled[i]) {
            sigaction(ending_signals[i], &restore, &previous[i]);
        }
    }

    termios raw = settings;
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | ISIG));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSAFLUSH discards the keys typed so far in the same step as it sets the new settings,
    // so a key typed once they are in force is never discarded.
    ::tcsetattr(standard_input, TCSAFLUSH, &raw);
    read_one_key();

    ::tcsetattr(standard_input, TCSANOW, &settings);
    settings_saved = 0;
    for (std::size_t i = 0; i < ending_signal_count; ++i) {
        if (handled[i]) {
            sigaction(ending_signals[i], &previous[i], nullptr);
        }
    }
}

}  // namespace

Device& system_device() noexcept {
    static SystemDevice system;
    return system;
}

namespace {

constexpr FailureOutcome retry = FailureOutcome::retry;
constexpr FailureOutcome wait_writable = FailureOutcome::wait_writable;
constexpr FailureOutcome lost = FailureOutcome::lost;
constexpr FailureOutcome run_time_error = FailureOutcome::run_time_error;

// The layer's write failures: every errno value that a write treats apart, and a few of those
// that give the general device error (EIO, a closed pipe, a closed handle).
constexpr WriteFailureRow write_failures[] = {
    {EINTR, "EINTR", retry, 0},
    {EAGAIN, "EAGAIN", wait_writable, 0},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, "EWOULDBLOCK", wait_writable, 0},
#endif
    {ENOSPC, "ENOSPC", lost, 0},
    {EDQUOT, "EDQUOT", lost, 0},
    {EFBIG, "EFBIG", lost, 0},
    {EACCES, "EACCES", run_time_error, error_number::permission_denied},
    {EPERM, "EPERM", run_time_error, error_number::permission_denied},
    {EROFS, "EROFS", run_time_error, error_number::permission_denied},
    {ENXIO, "ENXIO", run_time_error, error_number::device_unavailable},
    {ENODEV, "ENODEV", run_time_error, error_number::device_unavailable},
    {EIO, "EIO", run_time_error, error_number::device_io_error},
    {EPIPE, "EPIPE", run_time_error, error_number::device_io_error},
    {EBADF, "EBADF", run_time_error, error_number::device_io_error},
};

}  // namespace

WriteFailure classify_write_failure(int error) noexcept {
    // No POSIX code depends on the kind of device.
    return failure_of(row_of(write_failures, error, other_write_failure), false);
}

// A write of zero bytes for a non-empty request makes no progress: a device error.
int no_progress_error() noexcept {
    return EIO;
}

std::span<const NamedError> known_write_failures() noexcept {
    static const auto known = names_of(write_failures);
    return known;
}

void start_up_process() noexcept {
    // Whatever goes wrong, the run ends with status 0 and not by a signal. A closed pipe, a
    // file-size limit and a terminal that hangs up during the run (its window closed, its
    // connection gone) each become a failing write instead, which the output rules handle: a
    // terminal takes nothing more, and what is left is dropped. Only the key prompt's wait lets
    // a hang-up end the run (wait_for_key). SIGHUP is ignored already, from the start of the
    // process (take_over_hang_up_at_start); the call here does it only where that array was not
    // run.
    std::set_terminate(exit_process);
    take_over_hang_up();
    // std::signal fails only for a number that is no signal, or one that cannot be caught.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
}

void exit_process() noexcept {
    flush_coverage();
    ::_exit(0);
}

void short_pause() noexcept {
    timespec pause{0, 100'000'000};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace talvor::runtime::platform
