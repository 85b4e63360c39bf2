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

namespace {

HANDLE open_console_input(SECURITY_ATTRIBUTES& inherit) {
    return ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

// The command line of PROGRAM ARGUMENT...: each word in quotes (none of them holds a quote).
std::string command_line(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += '"';
        line += argv[i];
        line += '"';
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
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
    HANDLE error_read = nullptr;
    HANDLE error_write = nullptr;
    if (::CreatePipe(&error_read, &error_write, &inherit, 0) == 0) {
        std::printf("no pipe for standard error: error %lu\n", ::GetLastError());
        return 1;
    }
    ::SetHandleInformation(error_read, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error_write;
    PROCESS_INFORMATION process{};
    std::string line = command_line(argc, argv);
    if (::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                         &startup, &process) == 0) {
        std::printf("cannot start %s: error %lu\n", line.c_str(), ::GetLastError());
        return 1;
    }
    ::CloseHandle(error_write);

    // The mode as the child's run goes on: any change from the mode before the run is kept.
    unsigned long reads = 0;
    DWORD changed_mode = mode_before;
    while (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        DWORD mode = 0;
        if (::GetConsoleMode(output, &mode) != 0 && mode != mode_before) {
            changed_mode = mode;
        }
        ++reads;
    }
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    DWORD mode_after = 0;
    ::GetConsoleMode(output, &mode_after);
    DWORD events_after = 0;
    ::GetNumberOfConsoleInputEvents(output, &events_after);
    std::string error_text;
    char buffer[256];
    DWORD got = 0;
    while (::ReadFile(error_read, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
        error_text.append(buffer, got);
    }

    std::string failures;
    char text[160];
    if (status != 0) {
        std::snprintf(text, sizeof text, " exit status %lu;", status);
        failures += text;
    }
    if (changed_mode != mode_before) {
        std::snprintf(text, sizeof text, " input mode 0x%lx became 0x%lx during the run;",
                      mode_before, changed_mode);
        failures += text;
    }
    if (mode_after != mode_before) {
        std::snprintf(text, sizeof text, " input mode 0x%lx is 0x%lx after the run;", mode_before,
                      mode_after);
        failures += text;
    }
    if (events_after != events_before) {
        std::snprintf(text, sizeof text, " %lu input events before the run, %lu after;",
                      events_before, events_after);
        failures += text;
    }
    if (!error_text.empty()) {
        failures += " standard error: " + error_text.substr(0, 100) + ";";
    }
    if (!failures.empty()) {
        std::printf("failed:%s (mode read %lu times during the run)\n", failures.c_str(), reads);
        return 1;
    }
    std::printf("ok: input mode 0x%lx read %lu times during the run, %lu input events, status 0\n",
                mode_before, reads, events_before);
    return 0;
}
