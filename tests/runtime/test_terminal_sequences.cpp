// The POSIX layer's cursor operations: the escape sequences that a terminal is sent for them,
// how they are written, and the bytes that the screen layer's control bytes become on a
// terminal.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "runtime/console.hpp"
#include "runtime/platform.hpp"
#include "tests/support/fake_device.hpp"

namespace {

using namespace talvor::runtime;
using platform::CursorOperation;
using talvor_test::DeviceGuard;
using talvor_test::FakeDevice;

// Each operation's sequence, ECMA-48's: CUP and CUU, CUD, CHA with their parameter 1 left out,
// ED with 2 (the whole screen).
const struct {
    CursorOperation operation;
    const char* sequence;
} sequences[] = {
    {CursorOperation::home(), "\x1b[H"},
    {CursorOperation::clear_screen(), "\x1b[2J"},
    {CursorOperation::row_up(), "\x1b[A"},
    {CursorOperation::row_down(), "\x1b[B"},
    {CursorOperation::to_column(1), "\x1b[1G"},
    {CursorOperation::to_column(9), "\x1b[9G"},
    {CursorOperation::to_column(10), "\x1b[10G"},
    {CursorOperation::to_column(80), "\x1b[80G"},
    {CursorOperation::to_column(99), "\x1b[99G"},
    {CursorOperation::to_column(100), "\x1b[100G"},
    {CursorOperation::to_column(105), "\x1b[105G"},
    {CursorOperation::to_column(254), "\x1b[254G"},
};

TEST(TerminalSequences, EachOperationReachesTheTerminalAsItsSequence) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    for (const auto& s : sequences) {
        platform::device().cursor(ends[1], s.operation);
        char read_back[16];
        const ssize_t n = ::read(ends[0], read_back, sizeof read_back);
        ASSERT_GT(n, 0) << s.sequence + 1;
        EXPECT_EQ(std::string(read_back, static_cast<std::size_t>(n)), s.sequence)
            << s.sequence + 1;
    }
    ::close(ends[0]);
    ::close(ends[1]);
}

// The sequence goes through the layer's write loop, like the screen's text: one write call for
// it, interrupted and busy writes made again, and any other failure dropping the rest of it.
TEST(TerminalSequences, SequenceIsOneWriteThatIsRetriedOrDroppedAsScreenOutputIs) {
    for (const auto& s : sequences) {
        FakeDevice device;
        DeviceGuard guard(device);
        platform::system_device().cursor(platform::standard_output, s.operation);
        EXPECT_EQ(device.output, s.sequence) << s.sequence + 1;
        EXPECT_EQ(device.write_calls, 1u) << s.sequence + 1;
    }

    FakeDevice device;
    DeviceGuard guard(device);
    device.eintr_first = 3;
    device.eagain_first = 2;
    platform::system_device().cursor(platform::standard_output, CursorOperation::to_column(42));
    EXPECT_EQ(device.output, "\x1b[42G");
    EXPECT_EQ(device.waits, 2);

    device.output.clear();
    device.position = 0;
    device.failure = talvor_test::fail_once_at(2, talvor_test::device_io_error_code());
    platform::system_device().cursor(platform::standard_output, CursorOperation::clear_screen());
    platform::system_device().cursor(platform::standard_output, CursorOperation::home());
    EXPECT_EQ(device.output, "\x1b[\x1b[H");
    EXPECT_EQ(device.failed_writes, 1u);
}

// A terminal whose bytes the fake keeps, and whose cursor operations the POSIX layer carries
// out: its sequences come back through the write loop into the same fake.
class RenderingTerminal final : public platform::Device {
  public:
    explicit RenderingTerminal(FakeDevice& bytes) : bytes_(bytes) {}

    long write(int fd, const void* data, std::size_t size) noexcept override {
        return bytes_.write(fd, data, size);
    }
    void cursor(int fd, CursorOperation operation) noexcept override {
        platform::system_device().cursor(fd, operation);
    }
    void wait_writable(int fd) noexcept override { bytes_.wait_writable(fd); }
    bool is_terminal(int fd) noexcept override { return bytes_.is_terminal(fd); }
    int terminal_columns(int fd) noexcept override { return bytes_.terminal_columns(fd); }
    CharacterSet terminal_character_set(int fd) noexcept override {
        return bytes_.terminal_character_set(fd);
    }
    void wait_for_key() noexcept override { bytes_.wait_for_key(); }

  private:
    FakeDevice& bytes_;
};

std::string repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

// What a POSIX terminal receives for text drawn in screen mode: the glyphs and line ends, and
// the sequences of the cursor operations in their places.
TEST(TerminalSequences, ControlBytesReachAPosixTerminalAsTheirSequencesInOrder) {
    const struct {
        int width;
        std::string text;
        std::string sent;
    } cases[] = {
        {80, "ab\x0b", "ab\x1b[H"},
        {80, "ab\x0c", "ab\x1b[H\x1b[2J"},
        {80, "ab\fcd", "ab\x1b[H\x1b[2Jcd"},
        {80, "ab\x1c", "ab\x1b[4G"},
        {80, "ab\x1d", "ab\x1b[2G"},
        {80, "ab\x1e", "ab\x1b[A\x1b[3G"},
        {80, "ab\x1f", "ab\x1b[B\x1b[3G"},
        {80, repeat('a', 80) + "\x1e" + "X", repeat('a', 80) + "\x1b[A\x1b[80G\r\nX"},
        {254, repeat('a', 98) + "\x1c", repeat('a', 98) + "\x1b[100G"},
    };
    for (const auto& c : cases) {
        FakeDevice bytes;
        bytes.stdout_terminal = true;
        bytes.columns = c.width;
        RenderingTerminal terminal(bytes);
        DeviceGuard guard(terminal);
        probe_console();
        for (const char ch : c.text) {
            console_detail::put_char(static_cast<std::uint8_t>(ch));
        }
        console_shutdown();
        EXPECT_EQ(bytes.output, c.sent) << c.text;
    }
}

}  // namespace
