// The program's entry point: one run of the converter module over the command line.
#include "converter/converter.hpp"
#include "runtime/platform.hpp"

int main(int argc, char** argv) {
    return runtime::run_program(converter::module_header(),
                                runtime::platform::make_tail_area(argc, argv),
                                runtime::EndOfRun::exit_process);
}
