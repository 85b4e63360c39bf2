// A shared library of the parent project's own: its one function reads a number with TALVOR's
// parse_number and lets a talvor::RunError go through to its caller.
#include <talvor/numtext.hpp>

extern "C" __attribute__((visibility("default"))) double plugin_parse(const char* text) {
    return talvor::numtext::parse_number(text);
}
