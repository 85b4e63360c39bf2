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

// The numbers of the errors that the number library raises, to compare with RunError::code():
//
//   catch (const talvor::RunError& e) {
//       if (e.code() == talvor::error_number::overflow) { ... }
//   }
namespace error_number {
inline constexpr ErrorCode overflow = 6;        // "Overflow"
inline constexpr ErrorCode type_mismatch = 13;  // "Type mismatch"
}  // namespace error_number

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
