#include "runtime/error.hpp"

#include "runtime/messages.hpp"

namespace talvor {

const char* RunError::what() const noexcept {
    return runtime::error_text(code_);
}

}  // namespace talvor

namespace talvor::runtime {

void raise_error(ErrorCode number) {
    throw RunError(number);
}

}  // namespace talvor::runtime
