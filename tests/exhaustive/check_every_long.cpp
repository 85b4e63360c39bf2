// Every 32-bit value through the number rules, against a reference written with integer
// arithmetic only:
//
// - decimal: round_to_long(parse_number(the decimal text of v)) is v, and format_hex of it is
//   the upper-case hexadecimal of v's 32 bits;
// - halfway: for each magnitude m from 0 to 2^31, "m.5" and "-m.5" round to the even
//   neighbour, and a result outside the Long range raises Overflow;
// - hexadecimal and octal: parse_number("&H" + the digits of v), then format_decimal, gives the
//   16-bit reading when the magnitude is at most FFFF and the 32-bit two's complement above it;
//   with the "&" mark, the value itself up to 7FFFFFFF and a Type mismatch above it.
//
// The whole domain runs with TALVOR_LONG_RUN=1, in parallel over the machine's cores; by
// default a stride of it does: every 65,537th value and every value within 1,000 of 0,
// ±32,768, ±65,536 and the ends of the Long range.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <talvor/numtext.hpp>
#include "tests/exhaustive/failures.hpp"

namespace {

using talvor::numtext::format_decimal;
using talvor::numtext::format_hex;
using talvor::numtext::parse_number;
using talvor::numtext::round_to_long;

constexpr talvor::ErrorCode overflow = 6;
constexpr talvor::ErrorCode type_mismatch = 13;

// The reference: texts of integers by repeated division, written into a small buffer without
// allocating, since the whole domain makes billions of them.
class Text {
  public:
    Text() = default;
    Text(const char* prefix, bool negative, std::uint64_t magnitude, unsigned base,
         const char* suffix = "") {
        append(prefix);
        if (negative) {
            append("-");
        }
        char digits[24];
        std::size_t n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[magnitude % base];
            magnitude /= base;
        } while (magnitude != 0);
        while (n > 0) {
            bytes_[size_++] = digits[--n];
        }
        append(suffix);
    }
    void append(const char* text) {
        while (*text != '\0') {
            bytes_[size_++] = *text++;
        }
    }
    std::string_view view() const { return {bytes_, size_}; }
    std::string str() const { return std::string(view()); }

  private:
    char bytes_[40];
    std::size_t size_ = 0;
};

std::uint64_t magnitude_of(std::int64_t v) {
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

Text decimal_text(std::int64_t v) {
    return Text("", v < 0, magnitude_of(v), 10);
}

// What format_decimal writes for an integer: the sign position, then the digits.
Text formatted(std::int64_t v) {
    return Text(v < 0 ? "-" : " ", false, magnitude_of(v), 10);
}

// The value of a base form of the 32 bits `bits` without a mark: the 16-bit reading up to FFFF,
// the 32-bit two's complement above it. (With the "&" mark it is the value itself, which fits a
// Long only up to 7FFFFFFF.)
std::int64_t base_form_value(std::uint32_t bits) {
    if (bits <= 0xFFFF) {
        return bits >= 0x8000 ? std::int64_t{bits} - 0x10000 : std::int64_t{bits};
    }
    return bits >= 0x80000000u ? std::int64_t{bits} - 0x100000000 : std::int64_t{bits};
}

exhaustive::Failures failures;

std::string_view decimal_of(double value, char (&buffer)[talvor::numtext::format_decimal_max]) {
    return {buffer, format_decimal(value, buffer)};
}

// The decimal direction for v.
void check_decimal(std::int32_t v) {
    const Text text = decimal_text(v);
    try {
        const std::int32_t rounded = round_to_long(parse_number(text.view()));
        if (rounded != v) {
            failures.add(text.str() + ": rounds to " + decimal_text(rounded).str());
        }
        char hex[talvor::numtext::format_hex_max];
        const std::string_view got(hex, format_hex(rounded, hex));
        const Text expected("", false, static_cast<std::uint32_t>(v), 16);
        if (got != expected.view()) {
            failures.add("format_hex " + text.str() + ": " + std::string(got));
        }
    } catch (const talvor::RunError& error) {
        failures.add(text.str() + ": error " + std::to_string(error.code()));
    }
}

// "m.5" and "-m.5" for magnitude m (0 to 2^31).
void check_halfway(std::uint32_t m) {
    for (const bool negative : {false, true}) {
        const std::int64_t toward = negative ? -std::int64_t{m} : std::int64_t{m};
        const std::int64_t away = negative ? toward - 1 : toward + 1;
        const std::int64_t even = m % 2 == 0 ? toward : away;
        const Text text("", negative, m, 10, ".5");
        const bool fits = even >= INT32_MIN && even <= INT32_MAX;
        try {
            const std::int32_t rounded = round_to_long(parse_number(text.view()));
            if (!fits || rounded != even) {
                failures.add(text.str() + ": rounds to " + decimal_text(rounded).str() +
                             ", expected " + (fits ? decimal_text(even).str() : "Overflow"));
            }
        } catch (const talvor::RunError& error) {
            if (fits || error.code() != overflow) {
                failures.add(text.str() + ": error " + std::to_string(error.code()));
            }
        }
    }
}

// "&H" / "&O" + the digits of v, without and with the "&" mark.
void check_base_forms(std::uint32_t bits) {
    char buffer[talvor::numtext::format_decimal_max];
    for (const unsigned base : {16u, 8u}) {
        const char* prefix = base == 16 ? "&H" : "&O";
        for (const bool marked : {false, true}) {
            const Text form(prefix, false, bits, base, marked ? "&" : "");
            const bool mismatch = marked && bits > 0x7FFFFFFF;
            try {
                const std::string_view got = decimal_of(parse_number(form.view()), buffer);
                const Text expected =
                    formatted(marked ? std::int64_t{bits} : base_form_value(bits));
                if (mismatch || got != expected.view()) {
                    failures.add(form.str() + ": \"" + std::string(got) + "\", expected " +
                                 (mismatch ? "Type mismatch" : "\"" + expected.str() + "\""));
                }
            } catch (const talvor::RunError& error) {
                if (!mismatch || error.code() != type_mismatch) {
                    failures.add(form.str() + ": error " + std::to_string(error.code()));
                }
            }
        }
    }
}

void check_value(std::uint32_t bits) {
    check_decimal(static_cast<std::int32_t>(bits));
    check_base_forms(bits);
    if (bits <= std::uint32_t{1} << 31) {
        check_halfway(bits);
    }
}

bool long_run() {
    const char* value = std::getenv("TALVOR_LONG_RUN");
    return value != nullptr && std::string(value) == "1";
}

// The stride of the default run: the 32-bit patterns it checks, in order, each once.
std::vector<std::uint32_t> stride_values() {
    std::vector<std::uint32_t> values;
    for (std::uint64_t v = 0; v <= 0xFFFFFFFF; v += 65537) {
        values.push_back(static_cast<std::uint32_t>(v));
    }
    for (const std::int64_t centre :
         {std::int64_t{0}, std::int64_t{32768}, std::int64_t{-32768}, std::int64_t{65536},
          std::int64_t{-65536}, std::int64_t{INT32_MAX}, std::int64_t{INT32_MIN}}) {
        for (std::int64_t d = -1000; d <= 1000; ++d) {
            values.push_back(static_cast<std::uint32_t>(centre + d));
        }
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// Runs check(i) for i in [0, count) on every core, in blocks.
template <typename Check>
void in_parallel(std::uint64_t count, const Check& check) {
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    constexpr std::uint64_t block = 1 << 16;
    std::atomic<std::uint64_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (;;) {
                const std::uint64_t start = next.fetch_add(block);
                if (start >= count) {
                    return;
                }
                const std::uint64_t end = std::min(count, start + block);
                for (std::uint64_t i = start; i < end; ++i) {
                    check(i);
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

}  // namespace

int main() {
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t checked = 0;
    if (long_run()) {
        in_parallel(std::uint64_t{1} << 32,
                    [](std::uint64_t i) { check_value(static_cast<std::uint32_t>(i)); });
        checked = std::uint64_t{1} << 32;
    } else {
        const std::vector<std::uint32_t> values = stride_values();
        in_parallel(values.size(), [&](std::uint64_t i) { check_value(values[i]); });
        checked = values.size();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu values checked in %.1f s on %u threads: %llu failures\n",
                static_cast<unsigned long long>(checked), seconds,
                std::max(1u, std::thread::hardware_concurrency()),
                static_cast<unsigned long long>(failures.count()));
    return failures.count() == 0 ? 0 : 1;
}
