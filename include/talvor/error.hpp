// TALVOR's run-time errors, as a caller of its library meets them.
//
// A service that cannot deliver its result raises a numbered error; outside a program run it
// reaches the caller as the exception RunError, with nothing else happening. The number
// library raises error 6 "Overflow" and error 13 "Type mismatch".
#pragma once

#include <cstdint>
#include <exception>

#include <talvor/export.hpp>

namespace talvor {

// A run-time error number: 1 to 255 for the ordinary errors.
using ErrorCode = std::uint16_t;

class TALVOR_API_TYPE RunError : public std::exception {
  public:
    explicit RunError(ErrorCode code) noexcept : code_(code) {}
    ErrorCode code() const noexcept { return code_; }
    // The error's text ("Overflow", "Type mismatch", ...).
    const char* what() const noexcept override;

  private:
    ErrorCode code_;
};

}  // namespace talvor
