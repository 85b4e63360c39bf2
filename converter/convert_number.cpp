// Conversion of one number: the direction from the shape of the text, then one result line.
#include "converter/converter.hpp"
#include "runtime/console.hpp"

namespace converter {

void convert_number() {
    runtime::at_statement(26);
    runtime::end_program();
}

}  // namespace converter
