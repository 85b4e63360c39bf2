// The number rules beside the standard library's nearest equivalents, each on the same inputs
// in the same run: parse_number beside strtod and std::from_chars, format_decimal beside
// snprintf("%.16g") and std::to_chars, format_hex and round_to_long beside snprintf("%X"),
// std::to_chars and std::lrint. parse_number runs on the integer texts alone as well, and
// format_decimal on the integers below 10^16 and on the other values apart, so that each class of
// input has a figure of its own. Each benchmark makes one call per iteration, going round its
// inputs, so its time is the time of one call.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <talvor/numtext.hpp>
#include "corpus.hpp"

namespace {

constexpr std::size_t corpus_size = 10'000;

const bench::Corpus& corpus() {
    static const bench::Corpus texts = bench::make_corpus(corpus_size);
    return texts;
}

// The values of the decimal texts, for the formatting benchmarks.
const std::vector<double>& decimal_values() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        for (const std::string& text : corpus().decimal) {
            v.push_back(talvor::numtext::parse_number(text));
        }
        return v;
    }();
    return values;
}

// The decimal values that round to a Long.
const std::vector<double>& long_range_values() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        for (const double x : decimal_values()) {
            if (std::fabs(x) < 2147483647.0) {
                v.push_back(x);
            }
        }
        return v;
    }();
    return values;
}

// The decimal texts that are integers as written: a sign and digits, without point or exponent.
const std::vector<std::string>& integer_texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> v;
        for (const std::string& text : corpus().decimal) {
            if (text.find_first_of(".E") == std::string::npos) {
                v.push_back(text);
            }
        }
        return v;
    }();
    return texts;
}

// The decimal values that are integers below 10^16 in magnitude, and the others.
bool is_small_integer(double x) {
    return std::fabs(x) < 1e16 && std::trunc(x) == x;
}

const std::vector<double>& small_integer_values() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        for (const double x : decimal_values()) {
            if (is_small_integer(x)) {
                v.push_back(x);
            }
        }
        return v;
    }();
    return values;
}

const std::vector<double>& non_integer_values() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        for (const double x : decimal_values()) {
            if (!is_small_integer(x)) {
                v.push_back(x);
            }
        }
        return v;
    }();
    return values;
}

// The Longs of the base-form texts, for format_hex.
const std::vector<std::int32_t>& long_values() {
    static const std::vector<std::int32_t> values = [] {
        std::vector<std::int32_t> v;
        for (const std::string& text : corpus().base) {
            v.push_back(talvor::numtext::round_to_long(talvor::numtext::parse_number(text)));
        }
        return v;
    }();
    return values;
}

// Runs `call` on the inputs in turn, one per iteration.
template <typename Input, typename Call>
void each_input(benchmark::State& state, const std::vector<Input>& inputs, Call call) {
    std::size_t i = 0;
    for (auto _ : state) {
        call(inputs[i]);
        if (++i == inputs.size()) {
            i = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// ---- Reading ----

void parse_number_decimal(benchmark::State& state) {
    each_input(state, corpus().decimal, [](const std::string& text) {
        benchmark::DoNotOptimize(talvor::numtext::parse_number(text));
    });
}
BENCHMARK(parse_number_decimal);

// The integers of the decimal corpus alone.
void parse_number_integer(benchmark::State& state) {
    each_input(state, integer_texts(), [](const std::string& text) {
        benchmark::DoNotOptimize(talvor::numtext::parse_number(text));
    });
}
BENCHMARK(parse_number_integer);

void from_chars_decimal(benchmark::State& state) {
    each_input(state, corpus().decimal, [](const std::string& text) {
        double value;
        benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), value));
        benchmark::DoNotOptimize(value);
    });
}
BENCHMARK(from_chars_decimal);

void strtod_decimal(benchmark::State& state) {
    each_input(state, corpus().decimal, [](const std::string& text) {
        benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
    });
}
BENCHMARK(strtod_decimal);

void parse_number_base(benchmark::State& state) {
    each_input(state, corpus().base, [](const std::string& text) {
        benchmark::DoNotOptimize(talvor::numtext::parse_number(text));
    });
}
BENCHMARK(parse_number_base);

// strtol with the base the prefix names, after the prefix: the nearest standard form of a
// base-form text (it knows no marks and no 16-bit reading).
void strtol_base(benchmark::State& state) {
    each_input(state, corpus().base, [](const std::string& text) {
        const bool hexadecimal = text[1] == 'H';
        const std::size_t skip = hexadecimal || text[1] == 'O' ? 2 : 1;
        benchmark::DoNotOptimize(std::strtol(text.c_str() + skip, nullptr, hexadecimal ? 16 : 8));
    });
}
BENCHMARK(strtol_base);

// ---- Writing ----

// One call of format_decimal, the work that the three format_decimal benchmarks time (a
// lambda, so that each_input inlines it as it does the others).
constexpr auto write_decimal = [](double value) {
    char buffer[talvor::numtext::format_decimal_max];
    benchmark::DoNotOptimize(talvor::numtext::format_decimal(value, buffer));
    benchmark::DoNotOptimize(buffer);
};

void format_decimal(benchmark::State& state) {
    each_input(state, decimal_values(), write_decimal);
}
BENCHMARK(format_decimal);

// The same values split in two: the integers below 10^16, and the rest.
void format_decimal_integer(benchmark::State& state) {
    each_input(state, small_integer_values(), write_decimal);
}
BENCHMARK(format_decimal_integer);

void format_decimal_non_integer(benchmark::State& state) {
    each_input(state, non_integer_values(), write_decimal);
}
BENCHMARK(format_decimal_non_integer);

void to_chars_shortest(benchmark::State& state) {
    each_input(state, decimal_values(), [](double value) {
        char buffer[32];
        benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, value));
        benchmark::DoNotOptimize(buffer);
    });
}
BENCHMARK(to_chars_shortest);

void to_chars_precision_16(benchmark::State& state) {
    each_input(state, decimal_values(), [](double value) {
        char buffer[32];
        benchmark::DoNotOptimize(
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16));
        benchmark::DoNotOptimize(buffer);
    });
}
BENCHMARK(to_chars_precision_16);

void snprintf_16g(benchmark::State& state) {
    each_input(state, decimal_values(), [](double value) {
        char buffer[32];
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.16g", value));
        benchmark::DoNotOptimize(buffer);
    });
}
BENCHMARK(snprintf_16g);

void format_hex(benchmark::State& state) {
    each_input(state, long_values(), [](std::int32_t value) {
        char buffer[talvor::numtext::format_hex_max];
        benchmark::DoNotOptimize(talvor::numtext::format_hex(value, buffer));
        benchmark::DoNotOptimize(buffer);
    });
}
BENCHMARK(format_hex);

void to_chars_hex(benchmark::State& state) {
    each_input(state, long_values(), [](std::int32_t value) {
        char buffer[8];
        benchmark::DoNotOptimize(
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint32_t>(value), 16));
        benchmark::DoNotOptimize(buffer);
    });
}
BENCHMARK(to_chars_hex);

void snprintf_hex(benchmark::State& state) {
    each_input(state, long_values(), [](std::int32_t value) {
        char buffer[9];
        benchmark::DoNotOptimize(
            std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value)));
        benchmark::DoNotOptimize(buffer);
    });
}
BENCHMARK(snprintf_hex);

// ---- Rounding ----

void round_to_long(benchmark::State& state) {
    each_input(state, long_range_values(), [](double value) {
        benchmark::DoNotOptimize(talvor::numtext::round_to_long(value));
    });
}
BENCHMARK(round_to_long);

// std::lrint rounds in the current mode, to nearest with ties to even here, and the range test
// is made on its result as round_to_long makes it.
void lrint_checked(benchmark::State& state) {
    each_input(state, long_range_values(), [](double value) {
        const long r = std::lrint(value);
        if (r < INT32_MIN || r > INT32_MAX) {
            std::abort();
        }
        benchmark::DoNotOptimize(static_cast<std::int32_t>(r));
    });
}
BENCHMARK(lrint_checked);

}  // namespace

BENCHMARK_MAIN();
