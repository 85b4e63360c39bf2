// Runs the program with the console's input as its standard output, as `talvor 255 > CONIN$` in
// cmd.exe does, and checks that the run leaves that input alone: the console input's mode stays
// what it was for the whole run (read over and over while the child runs, since the end of a run
// puts back whatever modes it changed), nothing reaches the input buffer, nothing is written to
// standard error, and the run ends with status 0.
//
// Usage: console_input_as_output PROGRAM ARGUMENT...   (PROGRAM as a Windows path)
// It needs a console (wine in a tmux pane is one). It prints one line: "ok ..." or what failed,
// and exits with 0 or 1.
#include <cstdio>
#include <string>

#include <windows.h>

#include "tests/windows/watched_run.hpp"

namespace {

HANDLE open_console_input(SECURITY_ATTRIBUTES& inherit) {
    return ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::printf("usage: console_input_as_output PROGRAM ARGUMENT...\n");
        return 1;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Two handles of the console's input: the child's standard input and its standard output.
    const HANDLE input = open_console_input(inherit);
    const HANDLE output = open_console_input(inherit);
    DWORD mode_before = 0;
    DWORD events_before = 0;
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
        ::GetConsoleMode(output, &mode_before) == 0 ||
        ::GetNumberOfConsoleInputEvents(output, &events_before) == 0) {
        std::printf("no console input: error %lu\n", ::GetLastError());
        return 1;
    }
    // The mode as the child's run goes on: any change from the mode before the run is kept.
    const talvor_windows_test::WatchedRun run = talvor_windows_test::run_watching_mode(
        talvor_windows_test::command_line(argc, argv, 1), input, output, output, mode_before);
    if (!run.started) {
        std::printf("cannot start %ls: error %lu\n",
                    talvor_windows_test::command_line(argc, argv, 1).c_str(), run.error);
        return 1;
    }
    DWORD events_after = 0;
    ::GetNumberOfConsoleInputEvents(output, &events_after);
    std::string failures;
    char text[160];
    if (run.status != 0) {
        std::snprintf(text, sizeof text, " exit status %lu;", run.status);
        failures += text;
    }
    if (run.mode_during != mode_before) {
        std::snprintf(text, sizeof text, " input mode 0x%lx became 0x%lx during the run;",
                      mode_before, run.mode_during);
        failures += text;
    }
    if (run.mode_after != mode_before) {
        std::snprintf(text, sizeof text, " input mode 0x%lx is 0x%lx after the run;", mode_before,
                      run.mode_after);
        failures += text;
    }
    if (events_after != events_before) {
        std::snprintf(text, sizeof text, " %lu input events before the run, %lu after;",
                      events_before, events_after);
        failures += text;
    }
    if (!run.error_output.empty()) {
        failures += " standard error: " + run.error_output.substr(0, 100) + ";";
    }
    if (!failures.empty()) {
        std::printf("failed:%s (mode read %lu times during the run)\n", failures.c_str(),
                    run.reads);
        return 1;
    }
    std::printf("ok: input mode 0x%lx read %lu times during the run, %lu input events, status 0\n",
                mode_before, run.reads, events_before);
    return 0;
}
