// The command text reads only the 126 bytes it keeps. The bytes past them are put on a page that
// cannot be read: touching a single one of them ends the test with a fault.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "runtime/platform.hpp"

namespace {

using talvor::runtime::platform::make_tail_area;
using talvor::runtime::platform::TailArea;

// Two pages: a readable one, and after it one that faults on any access.
class GuardedPages {
  public:
    GuardedPages() : page_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
        void* p =
            ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            throw std::runtime_error("mmap failed");
        }
        base_ = static_cast<char*>(p);
        ::mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~GuardedPages() { ::munmap(base_, 2 * page_); }
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;

    // Places `text` so that its last byte is the last readable one: no terminator follows, and
    // reading one byte further faults.
    const char* ending_at_guard(const std::string& text) {
        char* start = base_ + page_ - text.size();
        std::memcpy(start, text.data(), text.size());
        return start;
    }
    // A text that faults at its first byte.
    const char* unreadable() const { return base_ + page_; }

  private:
    std::size_t page_;
    char* base_ = nullptr;
};

std::string area_text(const TailArea& area) {
    const char* cr = static_cast<const char*>(std::memchr(area.bytes.data(), '\r', 127));
    return cr == nullptr ? "no CR" : std::string(area.bytes.data(), cr);
}

TEST(CommandTextBounds, OneArgumentIsReadNoFurtherThanItsFirst126Bytes) {
    GuardedPages pages;
    const std::string kept(126, '7');
    const char* argv[] = {"talvor", pages.ending_at_guard(kept), nullptr};
    EXPECT_EQ(area_text(make_tail_area(2, argv)), kept);
}

TEST(CommandTextBounds, ArgumentsPastThe126BytesAreNotLookedAt) {
    GuardedPages pages;
    // 125 bytes and the joining blank fill the area: the next argument is never opened. (The
    // first one's terminator is read: it is where that argument ends.)
    const std::string first(125, '1');
    std::vector<const char*> argv = {"talvor", pages.ending_at_guard(first + '\0')};
    for (int i = 0; i < 10'000; ++i) {
        argv.push_back(pages.unreadable());
    }
    argv.push_back(nullptr);
    EXPECT_EQ(area_text(make_tail_area(static_cast<int>(argv.size() - 1), argv.data())),
              first + " ");
}

TEST(CommandTextBounds, TheLastArgumentKeptIsCutWhereTheAreaEnds) {
    GuardedPages pages;
    // 100 bytes, a blank, then 25 bytes of the second argument, whose 26th would fault.
    const std::string first(100, 'a');
    const std::string second(25, 'b');
    const char* argv[] = {"talvor", first.c_str(), pages.ending_at_guard(second),
                          pages.unreadable(), nullptr};
    EXPECT_EQ(area_text(make_tail_area(4, argv)), first + " " + second);
}

}  // namespace
