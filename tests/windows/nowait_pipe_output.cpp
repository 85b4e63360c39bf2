// Runs the program with a named pipe in non-blocking mode (PIPE_NOWAIT) as its standard output,
// full before the program starts: the pipe has a small buffer, which this helper fills through
// the program's own handle until a write takes nothing. A second after the start it reads the
// pipe (drain) or closes its end (close):
//
// - drain: every byte that the program writes must arrive; the bytes after the filling are
//   written to this helper's standard output, to be compared with the Linux program's.
// - close: the program's writes fail from then on; the run must end, with status 0.
//
// The second is there only so that the pipe is full while the program writes; what is checked
// is what arrives and how the run ends. A run that has not ended 60 s after its start is a hang:
// it is ended and this helper fails.
//
// Usage: nowait_pipe_output drain|close PROGRAM ARGUMENT...   (PROGRAM as a Windows path)
// Exits with 0 when the run was still going on when the reader acted and ended with status 0
// (and, for close, prints "ok: ..."), else prints what failed on standard error and exits with 1.
#include <cstdio>
#include <cwchar>
#include <string>

#include <windows.h>

#include "tests/windows/watched_run.hpp"

namespace {

constexpr DWORD pipe_buffer = 256;
constexpr DWORD hang_ms = 60000;
constexpr DWORD drain_after_ms = 1000;

HANDLE child = nullptr;

int failed(const char* what, DWORD detail) {
    std::fprintf(stderr, "failed: %s (%lu)\n", what, detail);
    std::fflush(stderr);
    return 1;
}

// Ends a run that hangs, and this helper with it.
DWORD WINAPI watch_for_a_hang(void*) {
    if (::WaitForSingleObject(child, hang_ms) == WAIT_TIMEOUT) {
        ::TerminateProcess(child, 99);
        std::fprintf(stderr, "failed: the run had not ended %lu s after its start\n",
                     hang_ms / 1000);
        std::fflush(stderr);
        ::ExitProcess(1);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3 || (std::wcscmp(argv[1], L"drain") != 0 && std::wcscmp(argv[1], L"close") != 0)) {
        std::fprintf(stderr, "usage: nowait_pipe_output drain|close PROGRAM ARGUMENT...\n");
        return 1;
    }
    const bool drain = std::wcscmp(argv[1], L"drain") == 0;
    wchar_t name[64];
    std::swprintf(name, 64, L"\\\\.\\pipe\\talvor-nowait-%lu", ::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeW(name, PIPE_ACCESS_INBOUND,
                                             PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1,
                                             pipe_buffer, pipe_buffer, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) {
        return failed("CreateNamedPipe", ::GetLastError());
    }
    // The program's standard output: the pipe's client end, for writing, set to PIPE_NOWAIT (the
    // mode is set with the write-attributes right, which the program's handle keeps; it cannot
    // read the mode back without read access).
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE client = ::CreateFileW(name, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, &inherit,
                                        OPEN_EXISTING, 0, nullptr);
    if (client == INVALID_HANDLE_VALUE) {
        return failed("CreateFile of the pipe", ::GetLastError());
    }
    DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    if (::SetNamedPipeHandleState(client, &mode, nullptr, nullptr) == 0) {
        return failed("SetNamedPipeHandleState PIPE_NOWAIT", ::GetLastError());
    }
    // Filled until a write takes nothing, as the program's will.
    unsigned long filled = 0;
    const char filler[64] = {};
    for (;;) {
        DWORD written = 0;
        if (::WriteFile(client, filler, sizeof filler, &written, nullptr) == 0) {
            return failed("a write that fills the pipe failed", ::GetLastError());
        }
        if (written == 0) {
            break;
        }
        filled += written;
        if (filled > 16ul << 20) {
            return failed("the pipe took 16 MiB and is not full", filled);
        }
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = client;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring line = talvor_windows_test::command_line(argc, argv, 2);
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                         &startup, &process) == 0) {
        return failed("CreateProcess", ::GetLastError());
    }
    // Only the program holds the client end now: the pipe ends when its run does.
    ::CloseHandle(client);
    child = process.hProcess;
    const HANDLE watch = ::CreateThread(nullptr, 0, watch_for_a_hang, nullptr, 0, nullptr);
    if (watch == nullptr) {
        return failed("CreateThread", ::GetLastError());
    }
    // Nothing reads the full pipe before then: a run that has ended already has not written its
    // bytes, whatever the machine's load.
    if (::WaitForSingleObject(process.hProcess, drain_after_ms) == WAIT_OBJECT_0) {
        DWORD status = 1;
        ::GetExitCodeProcess(process.hProcess, &status);
        return failed("the run ended while the pipe was full and unread (exit status follows)",
                      status);
    }

    if (drain) {
        // Everything the pipe holds, until the program's end closes it: the filling first.
        std::string bytes;
        char chunk[4096];
        DWORD got = 0;
        while (::ReadFile(server, chunk, sizeof chunk, &got, nullptr) != 0) {
            bytes.append(chunk, got);
        }
        if (bytes.size() < filled) {
            return failed("the pipe gave back less than its filling", bytes.size());
        }
        const std::string output = bytes.substr(filled);
        DWORD written = 0;
        if (!output.empty() &&
            ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), output.data(),
                        static_cast<DWORD>(output.size()), &written, nullptr) == 0) {
            return failed("writing the program's bytes out", ::GetLastError());
        }
    } else {
        ::CloseHandle(server);
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    if (status != 0) {
        return failed("the program's exit status", status);
    }
    if (!drain) {
        std::printf("ok: the reader closed the full pipe during the run, status 0\n");
    }
    return 0;
}
