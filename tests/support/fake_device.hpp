// A stand-in for the system's standard handles: it keeps the bytes that arrive and fails the
// writes that a test asks it to fail.
//
// The device numbers the bytes the program offers in order. A byte that the failure rule picks
// fails: the write that reaches it returns the bytes before it, and the next write, which
// starts at that byte, fails with the rule's error code (one of the platform layer's own). A
// failed byte counts as offered, so a program that goes on writing offers the bytes after it. A
// rule that gives writes_nothing instead of a code makes that write return 0: nothing written,
// and no error code either.
//
// The screen layer's cursor operations are kept in order with the bytes around them, in
// `received`; they are not bytes, so they take no position and never fail.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/platform.hpp"
#include "tests/support/write_failures.hpp"

namespace talvor_test {

class FakeDevice final : public talvor::runtime::platform::Device {
  public:
    // Returns the code with which the byte at `position` fails, or 0 when it is written.
    using FailureRule = std::function<int(std::size_t position)>;
    // What a rule returns for a byte at which a write returns 0 (no error code is negative).
    static constexpr int writes_nothing = -1;

    // One piece of what reached standard output: a run of bytes, or a cursor operation.
    struct Received {
        std::string text;  // when `operation` is empty
        std::optional<talvor::runtime::platform::CursorOperation> operation;
    };

    // The bytes written to standard output.
    std::string output;
    // The same bytes and the cursor operations, in the order they came. Bytes that follow one
    // another make one run, whatever write calls brought them.
    std::vector<Received> received;
    FailureRule failure;
    bool stdout_terminal = false;
    bool stdin_terminal = false;
    int columns = 80;
    talvor::runtime::CharacterSet character_set = talvor::runtime::CharacterSet::utf8;
    std::size_t position = 0;
    std::size_t write_calls = 0;
    std::size_t failed_writes = 0;
    // The first `eintr_first` write calls are interrupted before writing anything, and the
    // first `eagain_first` after them find the device busy, with the layer's codes for these
    // (`interrupted_code` and `busy_code`, when the layer has such failures).
    int eintr_first = 0;
    int eagain_first = 0;
    int waits = 0;
    int key_waits = 0;

    std::optional<int> interrupted_code =
        failure_code_with(talvor::runtime::platform::FailureOutcome::retry);
    std::optional<int> busy_code =
        failure_code_with(talvor::runtime::platform::FailureOutcome::wait_writable);

    long write(int fd, const void* data, std::size_t size) noexcept override {
        ++write_calls;
        if (fd != talvor::runtime::platform::standard_output) {
            return -device_io_error_code();
        }
        if (eintr_first > 0 && interrupted_code) {
            --eintr_first;
            return -*interrupted_code;
        }
        if (eagain_first > 0 && busy_code) {
            --eagain_first;
            return -*busy_code;
        }
        const char* bytes = static_cast<const char*>(data);
        std::size_t n = 0;
        while (n < size) {
            const int error = failure ? failure(position) : 0;
            if (error != 0) {
                if (n > 0) {
                    return static_cast<long>(n);
                }
                ++position;
                ++failed_writes;
                return error == writes_nothing ? 0 : -error;
            }
            output.push_back(bytes[n]);
            if (received.empty() || received.back().operation) {
                received.push_back({});
            }
            received.back().text.push_back(bytes[n]);
            ++position;
            ++n;
        }
        return static_cast<long>(n);
    }

    void cursor(int fd, talvor::runtime::platform::CursorOperation operation) noexcept override {
        if (fd == talvor::runtime::platform::standard_output) {
            received.push_back({{}, operation});
        }
    }

    // What was received, as text: the bytes as they are, each cursor operation as <home>,
    // <clear>, <up>, <down> or <column N>.
    std::string transcript() const {
        using Kind = talvor::runtime::platform::CursorOperation::Kind;
        std::string text;
        for (const Received& piece : received) {
            if (!piece.operation) {
                text += piece.text;
                continue;
            }
            switch (piece.operation->kind) {
                case Kind::home:
                    text += "<home>";
                    break;
                case Kind::clear_screen:
                    text += "<clear>";
                    break;
                case Kind::row_up:
                    text += "<up>";
                    break;
                case Kind::row_down:
                    text += "<down>";
                    break;
                case Kind::to_column:
                    text += "<column " + std::to_string(piece.operation->column) + ">";
                    break;
            }
        }
        return text;
    }

    void wait_writable(int) noexcept override { ++waits; }
    bool is_terminal(int fd) noexcept override {
        return fd == talvor::runtime::platform::standard_output ? stdout_terminal : stdin_terminal;
    }
    int terminal_columns(int) noexcept override { return columns; }
    talvor::runtime::CharacterSet terminal_character_set(int) noexcept override {
        return character_set;
    }
    void wait_for_key() noexcept override { ++key_waits; }
};

// Installs a device for the lifetime of the guard.
class DeviceGuard {
  public:
    explicit DeviceGuard(talvor::runtime::platform::Device& device) {
        talvor::runtime::platform::set_device(&device);
    }
    ~DeviceGuard() { talvor::runtime::platform::set_device(nullptr); }
    DeviceGuard(const DeviceGuard&) = delete;
    DeviceGuard& operator=(const DeviceGuard&) = delete;
};

// Failure rules.
inline FakeDevice::FailureRule fail_once_at(std::size_t at, int error) {
    return [=](std::size_t p) { return p == at ? error : 0; };
}
inline FakeDevice::FailureRule fail_from(std::size_t at, int error) {
    return [=](std::size_t p) { return p >= at ? error : 0; };
}
inline FakeDevice::FailureRule fail_every(std::size_t n, int error) {
    return [=](std::size_t p) { return (p + 1) % n == 0 ? error : 0; };
}

}  // namespace talvor_test
