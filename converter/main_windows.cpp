// The program's entry point on Windows: the wide arguments, as the C run time split them from
// the command line, in the program's own character set.
#include "converter/converter.hpp"
#include "runtime/platform_windows.hpp"

int wmain(int argc, wchar_t** argv) {
    return talvor::runtime::run_program(talvor::converter::module_header(),
                                        talvor::runtime::platform::make_tail_area(argc, argv),
                                        talvor::runtime::EndOfRun::exit_process);
}
