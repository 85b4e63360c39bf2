/*
 * Gives a caught error its text, a literal that outlives the exception.
 */
#include "error/error.hpp"

#include "error/messages.hpp"

namespace talvor {

const char* RunError::what() const noexcept {
    return error_text(code_);
}

}  // namespace talvor
