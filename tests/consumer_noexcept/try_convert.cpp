// A program without exceptions that reads numbers with TALVOR's number library: for each
// argument the results of try_parse_number and try_parse_number_prefix, and try_round_to_long of
// the value read, each with its error number; then try_round_to_long of an infinity and a NaN.
// Only the try_ forms and the noexcept writers are called, so nothing can throw into it.
//
//   try_convert TEXT...          prints the results
//   try_convert --throwing TEXT  prints a line and calls the throwing parse_number: a RunError
//                                ends the program (std::terminate, SIGABRT)
#include <cstdio>
#include <cstring>
#include <limits>

#include <talvor/numtext.hpp>

#if defined(__cpp_exceptions) || defined(__EXCEPTIONS)
#error "try_convert.cpp is compiled without exceptions (-fno-exceptions)"
#endif

namespace numtext = talvor::numtext;

namespace {

// `value` as format_decimal writes it, in quotes (it begins with a blank where no "-" goes).
void print_decimal(double value) {
    char text[numtext::format_decimal_max];
    const std::size_t length = numtext::format_decimal(value, text);
    std::printf("\"%.*s\"", static_cast<int>(length), text);
}

void print_long(numtext::LongResult result) {
    char text[numtext::format_hex_max];
    const std::size_t length = numtext::format_hex(result.value, text);
    std::printf("long %.*s error %u", static_cast<int>(length), text,
                static_cast<unsigned>(result.error));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--throwing") == 0) {
        std::printf("parse_number(\"%s\") with exceptions off\n", argv[2]);
        std::fflush(stdout);
        print_decimal(numtext::parse_number(argv[2]));
        std::printf("\n");
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        const numtext::NumberResult number = numtext::try_parse_number(argv[i]);
        const numtext::PrefixResult prefix = numtext::try_parse_number_prefix(argv[i]);
        std::printf("%s: number ", argv[i]);
        print_decimal(number.value);
        std::printf(" error %u; prefix ", static_cast<unsigned>(number.error));
        print_decimal(prefix.value);
        std::printf(" length %u error %u; ", static_cast<unsigned>(prefix.length),
                    static_cast<unsigned>(prefix.error));
        print_long(numtext::try_round_to_long(number.value));
        std::printf("\n");
    }
    std::printf("infinity: ");
    print_long(numtext::try_round_to_long(std::numeric_limits<double>::infinity()));
    std::printf("; NaN: ");
    print_long(numtext::try_round_to_long(std::numeric_limits<double>::quiet_NaN()));
    std::printf("\n");
    return 0;
}
