// Writes to a full pipe in non-blocking mode, in memory: the Windows device on a stand-in for the
// Win32 calls whose standard output is a pipe, a file or a character device, and whose WriteFile
// answers from a script (so many bytes taken, none taken, a failure). A pipe in PIPE_NOWAIT mode
// that is full takes nothing and WriteFile succeeds with 0 bytes written: the write waits for
// room, each pause longer than the one before up to a bound, until the bytes go or the pipe
// fails. 0 bytes from any other handle is a failure, as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/platform.hpp"
#include "runtime/program.hpp"
#include "runtime/windows_console.hpp"
#include "tests/support/fake_device.hpp"
#include "tests/support/screen_test_module.hpp"

namespace {

namespace platform = talvor::runtime::platform;
using platform::standard_output;
using platform::windows::ConsoleDevice;
using platform::windows::first_pipe_pause_ms;
using platform::windows::longest_pipe_pause_ms;

// One answer of WriteFile: take at most `take` bytes (0: none, and success), or fail with
// `error`.
struct Answer {
    DWORD take;
    DWORD error = 0;
};
constexpr Answer none{0};
constexpr Answer fails_with(DWORD error) {
    return {0, error};
}

// Standard output that is no console: GetFileType gives `type`, the console calls all fail,
// and WriteFile answers from `answers`, then takes everything.
class StreamHandles final : public platform::windows::Console {
  public:
    explicit StreamHandles(DWORD type) : type_(type) {}

    std::vector<Answer> answers;
    std::string bytes;          // what WriteFile took
    std::vector<DWORD> pauses;  // every Sleep, in order
    std::size_t write_file_calls = 0;

    HANDLE standard_handle(DWORD which) noexcept override {
        return which == STD_OUTPUT_HANDLE ? output_handle : nullptr;
    }
    DWORD file_type(HANDLE h) noexcept override {
        return h == output_handle ? type_ : FILE_TYPE_UNKNOWN;
    }
    HANDLE open_active_screen_buffer() noexcept override { return INVALID_HANDLE_VALUE; }
    bool get_mode(HANDLE, DWORD&) noexcept override { return false; }
    bool set_mode(HANDLE, DWORD) noexcept override { return false; }
    bool screen_buffer_info(HANDLE, CONSOLE_SCREEN_BUFFER_INFO&) noexcept override { return false; }
    bool write(HANDLE, const wchar_t*, DWORD, DWORD&) noexcept override { return false; }
    bool set_cursor_position(HANDLE, COORD) noexcept override { return false; }
    bool fill_characters(HANDLE, wchar_t, DWORD, COORD) noexcept override { return false; }
    bool fill_attributes(HANDLE, WORD, DWORD, COORD) noexcept override { return false; }
    long write_file(HANDLE h, const void* data, DWORD size) noexcept override {
        ++write_file_calls;
        if (h != output_handle) {
            return -static_cast<long>(ERROR_INVALID_HANDLE);
        }
        DWORD take = size;
        if (!answers.empty()) {
            const Answer answer = answers.front();
            answers.erase(answers.begin());
            if (answer.error != 0) {
                return -static_cast<long>(answer.error);
            }
            take = answer.take < size ? answer.take : size;
        }
        bytes.append(static_cast<const char*>(data), take);
        return static_cast<long>(take);
    }
    bool flush_input(HANDLE) noexcept override { return false; }
    bool read_input(HANDLE, INPUT_RECORD&) noexcept override { return false; }
    void sleep(DWORD milliseconds) noexcept override { pauses.push_back(milliseconds); }

  private:
    inline static const HANDLE output_handle = reinterpret_cast<HANDLE>(std::uintptr_t{0x1230});
    DWORD type_;
};

// The pauses of one wait of `count` pauses: each twice the one before, from the first up to
// the longest, which the rest keep.
std::vector<DWORD> growing_pauses(std::size_t count) {
    std::vector<DWORD> pauses;
    DWORD pause = first_pipe_pause_ms;
    for (std::size_t i = 0; i < count; ++i) {
        pauses.push_back(pause);
        pause = 2 * pause < longest_pipe_pause_ms ? 2 * pause : longest_pipe_pause_ms;
    }
    return pauses;
}

std::vector<DWORD> joined(std::vector<DWORD> a, const std::vector<DWORD>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Answer> zeros(std::size_t n) {
    return std::vector<Answer>(n, none);
}

std::vector<Answer> then(std::vector<Answer> a, const std::vector<Answer>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string block = "255 (decimal) = FFh (hexadecimal)\r\n";

// write_all of one block through the device, for each kind of handle and script of answers:
// what arrived, the failure it ended with, and the pauses made.
TEST(WindowsPipeWrites, AFullPipeIsWaitedForAndAnyOtherHandleFails) {
    const struct {
        const char* name;
        DWORD type;
        std::vector<Answer> answers;
        std::size_t written;  // of the block
        int error;            // write_all's
        std::vector<DWORD> pauses;
    } cases[] = {
        {"a pipe with room", FILE_TYPE_PIPE, {}, block.size(), 0, {}},
        {"a pipe full once", FILE_TYPE_PIPE, zeros(1), block.size(), 0, growing_pauses(1)},
        {"a pipe full for 3 tries", FILE_TYPE_PIPE, zeros(3), block.size(), 0, growing_pauses(3)},
        // Long enough to reach the bound and stay there.
        {"a pipe full for 40 tries", FILE_TYPE_PIPE, zeros(40), block.size(), 0,
         growing_pauses(40)},
        // Room for a few bytes at a time: each wait starts again from the first pause.
        {"a pipe with room for 5 bytes now and then", FILE_TYPE_PIPE,
         then(then(zeros(4), {{5}}), then(zeros(2), {{5}})), block.size(), 0,
         joined(growing_pauses(4), growing_pauses(2))},
        // Its reader gone during the wait: the pipe's own failure ends the block.
        {"a pipe whose reader goes during the wait", FILE_TYPE_PIPE,
         then(then({{7}}, zeros(6)), {fails_with(ERROR_NO_DATA)}), 7, ERROR_NO_DATA,
         growing_pauses(6)},
        {"a pipe that breaks during the wait", FILE_TYPE_PIPE,
         then(zeros(2), {fails_with(ERROR_BROKEN_PIPE)}), 0, ERROR_BROKEN_PIPE, growing_pauses(2)},
        // 0 bytes anywhere else makes no progress: the general failure, no wait.
        {"a file", FILE_TYPE_DISK, zeros(1), 0, ERROR_GEN_FAILURE, {}},
        {"a file after 9 bytes", FILE_TYPE_DISK, {{9}, none}, 9, ERROR_GEN_FAILURE, {}},
        {"a character device", FILE_TYPE_CHAR, zeros(1), 0, ERROR_GEN_FAILURE, {}},
        {"a handle of unknown type", FILE_TYPE_UNKNOWN, zeros(1), 0, ERROR_GEN_FAILURE, {}},
    };
    for (const auto& c : cases) {
        StreamHandles handles(c.type);
        handles.answers = c.answers;
        ConsoleDevice device(handles);
        device.start_up();
        platform::WriteOutcome outcome{};
        {
            talvor_test::DeviceGuard guard(device);
            outcome = platform::write_all(standard_output, block.data(), block.size());
        }
        EXPECT_EQ(outcome.written, c.written) << c.name;
        EXPECT_EQ(outcome.error, c.error) << c.name;
        EXPECT_EQ(handles.bytes, block.substr(0, c.written)) << c.name;
        EXPECT_EQ(handles.pauses, c.pauses) << c.name;
        for (const DWORD pause : handles.pauses) {
            EXPECT_GE(pause, first_pipe_pause_ms) << c.name;
            EXPECT_LE(pause, longest_pipe_pause_ms) << c.name;
        }
        EXPECT_TRUE(handles.answers.empty()) << c.name << ": every answer used";
    }
}

// A whole run on a pipe that is full for a while before each line: every byte arrives, in
// order, and the run ends normally.
TEST(WindowsPipeWrites, ARunOnAPipeFullNowAndThenLosesNothing) {
    StreamHandles handles(FILE_TYPE_PIPE);
    handles.answers = then(then(zeros(5), {{3}}), then(zeros(30), then({{1}}, zeros(2))));
    ConsoleDevice device(handles);
    device.start_up();
    talvor_test::screen_test::set_script({{"first line", "second line"}, false});
    {
        talvor_test::DeviceGuard guard(device);
        EXPECT_EQ(talvor::runtime::run_program(talvor_test::screen_test::module_header(),
                                               platform::make_tail_area("")),
                  0);
    }
    EXPECT_EQ(handles.bytes, "first line\r\nsecond line\r\n");
    EXPECT_EQ(handles.pauses.size(), 37u);
    EXPECT_TRUE(handles.answers.empty());
}

// A whole run whose pipe fails during the wait, on its first line and on the handler's: the
// error is the table's, untrapped in the handler, and its report (which the pipe takes again)
// names it; the run ends normally.
TEST(WindowsPipeWrites, ARunWhosePipeFailsDuringTheWaitEndsWithTheReport) {
    StreamHandles handles(FILE_TYPE_PIPE);
    handles.answers = then(then(zeros(4), {fails_with(ERROR_NO_DATA)}),
                           then(zeros(2), {fails_with(ERROR_NO_DATA)}));
    ConsoleDevice device(handles);
    device.start_up();
    talvor_test::screen_test::set_script({{"first line"}, false});
    {
        talvor_test::DeviceGuard guard(device);
        EXPECT_EQ(talvor::runtime::run_program(talvor_test::screen_test::module_header(),
                                               platform::make_tail_area("")),
                  0);
    }
    EXPECT_NE(handles.bytes.find("Device I/O error in line No line number in module SCREEN   at "
                                 "address 0000:0004"),
              std::string::npos)
        << handles.bytes;
    EXPECT_EQ(handles.bytes.find("first line"), std::string::npos) << handles.bytes;
    EXPECT_EQ(handles.pauses, joined(growing_pauses(4), growing_pauses(2)));
}

}  // namespace
