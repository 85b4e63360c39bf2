/*
 * Looks the text up from the stored code at each call to what().
 */
#include "runtime/error.hpp"

#include "runtime/messages.hpp"

namespace talvor {

const char* RunError::what() const noexcept {
    return runtime::error_text(code_);
}

}  // namespace talvor
