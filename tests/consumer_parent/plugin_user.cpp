// Reads each argument through the plugin and catches the talvor::RunError thrown inside it:
// the error's type must be the same one on both sides of the shared library's boundary.
#include <iostream>

#include <talvor/error.hpp>

extern "C" double plugin_parse(const char* text);

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::cout << argv[i] << " -> ";
        try {
            std::cout << plugin_parse(argv[i]) << '\n';
        } catch (const talvor::RunError& error) {
            std::cout << "error " << error.code() << ": " << error.what() << '\n';
        }
    }
    return 0;
}
