// The failures of a whole-domain check, from any of its threads: each counted, the first 20
// printed to standard error as they come.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace exhaustive {

class Failures {
  public:
    void add(const std::string& what) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (count_++ < 20) {
            std::fprintf(stderr, "FAIL: %s\n", what.c_str());
        }
    }
    std::uint64_t count() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

  private:
    std::mutex mutex_;
    std::uint64_t count_ = 0;
};

}  // namespace exhaustive
