// The program's entry point: one run of the converter module over the command line.
#include "converter/converter.hpp"
#include "runtime/platform.hpp"

int main(int argc, char** argv) {
    return talvor::runtime::run_program(talvor::converter::module_header(),
                                        talvor::runtime::platform::make_tail_area(argc, argv),
                                        talvor::runtime::EndOfRun::exit_process);
}
