// One run of a program in a real terminal: a tmux server of its own (a private socket in a
// temporary folder under $TMPDIR or /tmp, no configuration file) with one detached pane of a
// chosen size, in which a small shell script runs the command.
//
// The script prints a start marker, records `stty -g`, waits until the test lets the command
// start (so that the test can record the raw output, or type keys ahead, first), runs the
// command, records its exit status and `stty -g` again, and prints an end marker. The pane is
// kept open after that, so that its screen can be read.
//
// Every wait polls with a bound that only catches a hang; nothing depends on fixed sleeps.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace talvor_test {

// Whether the terminal tests can run here: tmux is on PATH.
bool tmux_available();

struct TerminalOptions {
    int columns = 80;
    int rows = 24;
    bool stdin_from_null = false;  // standard input of the command is /dev/null
    bool stdout_to_pipe = false;   // standard output of the command is a pipe into cat
    // The pane's IUTF8 flag; false clears it (stty -iutf8) before the command runs, as on a
    // UTF-8 terminal whose pty never had it set.
    bool iutf8 = true;
    // Keys sent to the pane before the command starts (tmux send-keys -l): typed ahead.
    std::string typed_ahead{};
    // After the command, read what is left in the terminal's input for a moment and keep it
    // (leftover_input).
    bool read_leftover_input = false;
    // Signals that the command is started with ignored, by the shell's names ("HUP INT"), as
    // nohup or a script that runs it in the background starts it.
    std::string ignored_signals{};
};

class TerminalRun {
  public:
    // Starts the server and the pane and lets `command` (a program and its arguments, any
    // bytes but NUL) run.
    TerminalRun(const std::vector<std::string>& command, const TerminalOptions& options = {});
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    // Waits until the command has ended and the pane has shown everything the script wrote.
    // False when that does not happen within the hang bound.
    [[nodiscard]] bool wait_finished();
    // Whether the command has ended (its exit status is recorded).
    bool command_ended() const;
    // Waits until a row of the screen contains `text`.
    [[nodiscard]] bool wait_for_text(std::string_view text);
    // Waits until the terminal's input is switched to reading single keys (canonical input
    // off): the command is waiting for a key.
    [[nodiscard]] bool wait_for_key_wait();
    // True when the terminal reads lines (canonical input on), as it does outside a key wait.
    bool reads_lines();

    void send_keys(const std::vector<std::string>& keys);  // tmux key names: "x", "C-c", "Up"
    void send_signal(int signal_number);                   // to the command's process

    // The pane's rows, trailing blanks removed.
    std::vector<std::string> screen() const;
    // The rows between the start and the end marker: what the command showed.
    std::vector<std::string> command_rows() const;
    // The bytes written to the terminal from the moment the command was let start, up to the
    // end marker's line, as they were written (before the terminal's LF to CR LF mapping).
    std::string raw_output() const;
    std::string pane_title() const;
    // What the terminal's title was before the command was let start.
    const std::string& title_before() const { return title_before_; }

    int exit_status() const;  // as the shell sees it: 128 + n for signal n
    std::string settings_before() const;
    std::string settings_after() const;
    std::string leftover_input() const;

    static constexpr const char* start_marker = "[start]";
    static constexpr const char* end_marker = "[end]";

  private:
    std::string tmux(const std::vector<std::string>& args) const;
    std::string path(const char* name) const;

    std::string folder_;
    std::string socket_;         // the tmux server's socket
    std::string socket_folder_;  // the socket's own folder, when it is not in folder_
    std::string title_before_;
    int tty_fd_ = -1;
};

}  // namespace talvor_test
