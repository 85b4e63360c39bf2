// The parts of the platform layer that every system shares: the tail area, the installed
// device and the write loop over it.
#include <cstring>

#include "runtime/platform.hpp"

namespace talvor::runtime::platform {
namespace {

TailArea current_tail{};

// Appends `text` at `at`, as much of it as the area holds; returns how many bytes it took.
std::size_t append_kept(TailArea& area, std::size_t at, const char* text) noexcept {
    std::size_t n = 0;
    while (at + n < TailArea::capacity && text[n] != '\0') {
        area.bytes[at + n] = text[n];
        ++n;
    }
    return n;
}

void end_area(TailArea& area, std::size_t length) noexcept {
    area.bytes[length] = '\r';
}

Device* installed = nullptr;

}  // namespace

TailArea make_tail_area(int argc, const char* const* argv) noexcept {
    TailArea area;
    std::size_t length = 0;
    for (int i = 1; i < argc && length < TailArea::capacity; ++i) {
        if (i > 1) {
            area.bytes[length++] = ' ';
        }
        length += append_kept(area, length, argv[i]);
    }
    end_area(area, length);
    return area;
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
