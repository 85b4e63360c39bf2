// The terminate handler that libstdc++ installs before main, replaced in the static program.
//
// libstdc++'s own handler demangles the type of the exception in flight and prints it with
// fprintf; in a static link that brings the demangler and the printf machinery into the
// program: about 50 KB of code that no run uses, since start-up installs the run frame's own
// handler (the platform layer, runtime/platform_*.cpp) before anything can throw. Defining the
// handler here keeps the library's definition out of the link. It is the run frame's handler:
// whatever goes wrong, the run ends with status 0 and not by a signal.
//
// It never returns, yet it is declared without [[noreturn]]: libstdc++ declares it without the
// attribute (in <exception>), and the attribute belongs on a function's first declaration.
#include "runtime/platform.hpp"

namespace __gnu_cxx {

// The name is the library's own: replacing its definition is the point.
// NOLINTNEXTLINE(bugprone-reserved-identifier, cert-dcl37-c, cert-dcl51-cpp)
void __verbose_terminate_handler();

void __verbose_terminate_handler() {
    talvor::runtime::platform::exit_process();
}

}  // namespace __gnu_cxx
