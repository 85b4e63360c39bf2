// The parts of the platform layer that every system shares: the tail area and the argument
// joiner, the installed device and the write loop over it.
#include "runtime/platform_shared.hpp"

#include <cstring>

namespace talvor::runtime::platform {
namespace {

TailArea current_tail{};

// A narrow argument is already in the program's character set: its bytes as they are.
std::size_t copy_bytes(std::span<char> room, const char* argument) noexcept {
    std::size_t n = 0;
    // The room is tested before the argument is read, so a full area ends the copy without looking
    // at another byte. The NUL is not copied.
    while (n < room.size() && argument[n] != '\0') {
        room[n] = argument[n];
        ++n;
    }
    return n;
}

void end_area(TailArea& area, std::size_t length) noexcept {
    // The length is at most 126, the index of the array's extra byte, so the CR fits even after a
    // cut.
    area.bytes[length] = '\r';
}

Device* installed = nullptr;

}  // namespace

template <typename Char>
TailArea join_arguments(int argc, const Char* const* argv, ArgumentCopier<Char> copy) noexcept {
    TailArea area;
    std::size_t length = 0;
    // The loop goes on only while a byte is free, so the blank fits. After a first argument of 125
    // bytes the blank takes the last free byte and the next copy gets an empty span.
    for (int i = 1; i < argc && length < TailArea::capacity; ++i) {
        if (i > 1) {
            area.bytes[length++] = ' ';
        }
        length +=
            copy(std::span<char>(area.bytes.data() + length, TailArea::capacity - length), argv[i]);
    }
    end_area(area, length);
    return area;
}

// The template's body is in this source file, so the character types that other files may need are
// instantiated here.
template TailArea join_arguments<char>(int, const char* const*, ArgumentCopier<char>) noexcept;
template TailArea join_arguments<wchar_t>(int, const wchar_t* const*,
                                          ArgumentCopier<wchar_t>) noexcept;

TailArea make_tail_area(int argc, const char* const* argv) noexcept {
    return join_arguments(argc, argv, copy_bytes);
}

TailArea make_tail_area(std::string_view text) noexcept {
    TailArea area;
    const std::size_t length = text.size() < TailArea::capacity ? text.size() : TailArea::capacity;
    std::memcpy(area.bytes.data(), text.data(), length);
    end_area(area, length);
    return area;
}

const TailArea& tail_area() noexcept {
    return current_tail;
}
void set_tail_area(const TailArea& area) noexcept {
    current_tail = area;
}

Device& device() noexcept {
    return installed != nullptr ? *installed : system_device();
}
void set_device(Device* replacement) noexcept {
    installed = replacement;
}

// Each write resumes at the first byte not yet taken, so on failure `written` is also the index of
// the failing byte: 4 of 10 bytes taken and then a full disk gives 4 with that error's code. A
// size of 0 makes no device call and returns no error.
WriteOutcome write_all(int fd, const void* data, std::size_t size) noexcept {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    Device& d = device();
    while (done < size) {
        const long n = d.write(fd, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // A return of 0 is classified like a failure; on POSIX it counts as EIO, which ends a loop
        // that could otherwise spin.
        const int error = n == 0 ? no_progress_error() : static_cast<int>(-n);
        switch (classify_write_failure(error).outcome) {
            case FailureOutcome::retry:
                break;
            case FailureOutcome::wait_writable:
                d.wait_writable(fd);
                break;
            case FailureOutcome::lost:
            case FailureOutcome::run_time_error:
                return {done, error};
        }
    }
    return {done, 0};
}

}  // namespace talvor::runtime::platform
