// What the Windows stage's console helpers share: starting the program with the standard
// handles they give it, and watching a console handle's mode while the run goes on, since the end
// of a run puts back whatever modes it changed and only a look during the run sees a change.
#pragma once

#include <string>

#include <windows.h>

namespace talvor_windows_test {

// The command line of the words argv[first] ... argv[argc - 1]: each word in quotes (none of
// them holds a quote). Wide, so that the arguments reach the program as they were given,
// whatever the code page.
inline std::wstring command_line(int argc, wchar_t** argv, int first) {
    std::wstring line;
    for (int i = first; i < argc; ++i) {
        if (i > first) {
            line += L' ';
        }
        line += L'"';
        line += argv[i];
        line += L'"';
    }
    return line;
}

struct WatchedRun {
    bool started = false;
    DWORD error = 0;          // GetLastError's code when the run could not be started
    DWORD status = 1;         // the exit status
    DWORD mode_during = 0;    // the watched mode: the last one during the run that differed
    DWORD mode_after = 0;     // the watched mode once the run has ended
    unsigned long reads = 0;  // how often the mode was read during the run
    std::string error_output;
};

// Runs `line` with `input` and `output` as its standard input and output and a pipe as its
// standard error, reading the mode of `watched` (which was `mode_before`) until the run ends.
// `creation_flags` are CreateProcess's (DETACHED_PROCESS: a run with no console of its own).
inline WatchedRun run_watching_mode(std::wstring line, HANDLE input, HANDLE output, HANDLE watched,
                                    DWORD mode_before, DWORD creation_flags = 0) {
    WatchedRun run;
    run.mode_during = mode_before;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE error_read = nullptr;
    HANDLE error_write = nullptr;
    if (::CreatePipe(&error_read, &error_write, &inherit, 0) == 0) {
        run.error = ::GetLastError();
        return run;
    }
    ::SetHandleInformation(error_read, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error_write;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, creation_flags, nullptr,
                         nullptr, &startup, &process) == 0) {
        run.error = ::GetLastError();
        return run;
    }
    run.started = true;
    ::CloseHandle(error_write);

    while (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        DWORD mode = 0;
        if (::GetConsoleMode(watched, &mode) != 0 && mode != mode_before) {
            run.mode_during = mode;
        }
        ++run.reads;
    }
    ::GetExitCodeProcess(process.hProcess, &run.status);
    ::GetConsoleMode(watched, &run.mode_after);
    char chunk[256];
    DWORD got = 0;
    while (::ReadFile(error_read, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0) {
        run.error_output.append(chunk, got);
    }
    return run;
}

}  // namespace talvor_windows_test
