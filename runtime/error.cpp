#include "runtime/error.hpp"

#include "runtime/messages.hpp"

namespace runtime {

const char* RunError::what() const noexcept {
    return error_text(code_);
}

void raise_error(ErrorCode number) {
    throw RunError(number);
}

}  // namespace runtime
