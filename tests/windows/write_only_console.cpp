// Runs the program with a console screen buffer opened for writing alone as its standard output,
// as a parent that gives it CreateFile("CONOUT$", GENERIC_WRITE, ...) does (and `> CON` in
// cmd.exe), with no cmd.exe in between, and checks what the run leaves of the console: the
// active screen buffer's mode may change while the run goes on (the program defers the wrap at
// the end of a row, as on any console) but must be what it was once the run has ended; nothing
// is written to standard error; the run ends with status 0.
//
// Usage: write_only_console active|inactive|detached PROGRAM ARGUMENT...
// (PROGRAM as a Windows path)
//
// active: standard output is CONOUT$, the active screen buffer, opened with GENERIC_WRITE alone.
// inactive: standard output is a screen buffer of its own (CreateConsoleScreenBuffer), never made
// active, as a handle with GENERIC_WRITE alone. The run draws on the active buffer then, as it
// does for any console that it reaches without read access; the inactive buffer must be left
// blank and its mode as it was.
// detached: as active, but the program is started with DETACHED_PROCESS, so that it has no
// console of its own: it writes its lines through the handle it is given, and reads and sets no
// mode, so the active buffer's mode must stay what it was for the whole run.
//
// It needs a console (wine in a tmux pane is one). Whatever the program draws stays on the
// screen; this prints one line after it, "ok: ..." or "failed: ...", and exits with 0 or 1.
#include <cstdio>
#include <cwchar>
#include <string>

#include <windows.h>

#include "tests/windows/watched_run.hpp"

namespace {

// How many cells of the buffer hold anything but a blank.
unsigned long written_cells(HANDLE buffer) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(buffer, &info) == 0) {
        return ~0ul;
    }
    unsigned long count = 0;
    wchar_t row[512];
    const DWORD width = info.dwSize.X < 512 ? static_cast<DWORD>(info.dwSize.X) : 512;
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(buffer, row, width, COORD{0, y}, &read);
        for (DWORD x = 0; x < read; ++x) {
            count += row[x] != L' ' && row[x] != L'\0' ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3 ||
        (std::wcscmp(argv[1], L"active") != 0 && std::wcscmp(argv[1], L"inactive") != 0 &&
         std::wcscmp(argv[1], L"detached") != 0)) {
        std::printf("usage: write_only_console active|inactive|detached PROGRAM ARGUMENT...\n");
        return 1;
    }
    const bool inactive = std::wcscmp(argv[1], L"inactive") == 0;
    const bool detached = std::wcscmp(argv[1], L"detached") == 0;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // The active screen buffer, read-write, for this helper to read the mode (not inherited).
    const HANDLE active =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE buffer = INVALID_HANDLE_VALUE;  // the inactive buffer, read-write
    HANDLE output = INVALID_HANDLE_VALUE;  // the child's standard output, write-only
    if (inactive) {
        buffer = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (buffer == INVALID_HANDLE_VALUE ||
            ::DuplicateHandle(::GetCurrentProcess(), buffer, ::GetCurrentProcess(), &output,
                              GENERIC_WRITE, TRUE, 0) == 0) {
            output = INVALID_HANDLE_VALUE;
        }
    } else {
        output = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherit, OPEN_EXISTING, 0, nullptr);
    }
    DWORD mode_before = 0;
    DWORD probe = 0;
    if (active == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
        ::GetConsoleMode(active, &mode_before) == 0) {
        std::printf("failed: no console: error %lu\n", ::GetLastError());
        return 1;
    }
    // The handle is what the program is to meet: a console without read access.
    if (::GetConsoleMode(output, &probe) != 0) {
        std::printf("failed: the write-only handle has read access\n");
        return 1;
    }
    DWORD buffer_mode_before = 0;
    if (inactive) {
        ::GetConsoleMode(buffer, &buffer_mode_before);
    }
    // The active buffer's mode as the run goes on: the last one that differs from the mode
    // before the run is kept.
    const talvor_windows_test::WatchedRun run = talvor_windows_test::run_watching_mode(
        talvor_windows_test::command_line(argc, argv, 2), ::GetStdHandle(STD_INPUT_HANDLE), output,
        active, mode_before, detached ? DWORD{DETACHED_PROCESS} : DWORD{0});
    if (!run.started) {
        std::printf("failed: cannot start %ls: error %lu\n",
                    talvor_windows_test::command_line(argc, argv, 2).c_str(), run.error);
        return 1;
    }

    std::string failures;
    char text[200];
    if (run.status != 0) {
        std::snprintf(text, sizeof text, " exit status %lu;", run.status);
        failures += text;
    }
    if (detached && run.mode_during != mode_before) {
        std::snprintf(text, sizeof text, " output mode 0x%lx became 0x%lx during the run;",
                      mode_before, run.mode_during);
        failures += text;
    }
    if (run.mode_after != mode_before) {
        std::snprintf(text, sizeof text, " output mode 0x%lx is 0x%lx after the run;", mode_before,
                      run.mode_after);
        failures += text;
    }
    if (inactive) {
        DWORD buffer_mode_after = 0;
        ::GetConsoleMode(buffer, &buffer_mode_after);
        if (buffer_mode_after != buffer_mode_before) {
            std::snprintf(text, sizeof text, " the inactive buffer's mode 0x%lx became 0x%lx;",
                          buffer_mode_before, buffer_mode_after);
            failures += text;
        }
        const unsigned long cells = written_cells(buffer);
        if (cells != 0) {
            std::snprintf(text, sizeof text, " %lu cells of the inactive buffer written;", cells);
            failures += text;
        }
    }
    if (!run.error_output.empty()) {
        failures += " standard error: " + run.error_output.substr(0, 100) + ";";
    }
    if (!failures.empty()) {
        std::printf("failed:%s (mode read %lu times during the run)\n", failures.c_str(),
                    run.reads);
        return 1;
    }
    std::printf("ok: %s, output mode 0x%lx, 0x%lx during the run (read %lu times), status 0\n",
                inactive   ? "inactive buffer"
                : detached ? "active buffer, detached run"
                           : "active buffer",
                mode_before, run.mode_during, run.reads);
    return 0;
}
