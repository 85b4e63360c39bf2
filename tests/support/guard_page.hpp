// A page that may not be read, right after one that may: a text placed at the end of the first
// page stops the test when anything reads past it.
#pragma once

#include <cstddef>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h's old pointer qualifiers, which would take these names from every test.
#undef near
#undef far
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace talvor_test {

class GuardPage {
  public:
    GuardPage() {
#ifdef _WIN32
        SYSTEM_INFO info{};
        ::GetSystemInfo(&info);
        page_ = info.dwPageSize;
        area_ = ::VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD previous = 0;
        ok_ = area_ != nullptr && ::VirtualProtect(static_cast<char*>(area_) + page_, page_,
                                                   PAGE_NOACCESS, &previous) != 0;
#else
        page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        area_ =
            ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area_ == MAP_FAILED) {
            area_ = nullptr;
        }
        ok_ = area_ != nullptr &&
              ::mprotect(static_cast<char*>(area_) + page_, page_, PROT_NONE) == 0;
#endif
    }
    ~GuardPage() {
        if (area_ != nullptr) {
#ifdef _WIN32
            ::VirtualFree(area_, 0, MEM_RELEASE);
#else
            ::munmap(area_, 2 * page_);
#endif
        }
    }
    GuardPage(const GuardPage&) = delete;
    GuardPage& operator=(const GuardPage&) = delete;

    // Whether the guard is in place.
    bool ok() const {
        return ok_;
    }
    // The first byte that may not be read.
    char* guard() const {
        return static_cast<char*>(area_) + page_;
    }

  private:
    std::size_t page_ = 0;
    void* area_ = nullptr;
    bool ok_ = false;
};

}  // namespace talvor_test
