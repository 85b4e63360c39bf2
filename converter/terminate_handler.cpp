// The terminate handler that libstdc++ installs before main, replaced in the static program.
//
// libstdc++'s own handler demangles the type of the exception in flight and prints it with
// fprintf; in a static link that brings the demangler and the printf machinery into the
// program: about 50 KB of code that no run uses, since start-up installs the run frame's own
// handler (runtime/platform.cpp) before anything can throw. Defining the handler here keeps the
// library's definition out of the link. It does what the run frame's handler does: whatever goes
// wrong, the run ends with status 0 and not by a signal.
#include <unistd.h>

namespace __gnu_cxx {

void __verbose_terminate_handler();

void __verbose_terminate_handler() {
    ::_exit(0);
}

}  // namespace __gnu_cxx
