// Writes the command tails of the output check to standard output, each ended by a NUL byte:
// first a fixed list of edge texts, then a few thousand random texts drawn from a fixed seed.
// The list is the same on every machine and every run (the generator uses no library random
// numbers and no floating point, and never draws two random numbers in one expression, whose
// order of evaluation the compiler chooses), so the outputs of several builds over it can be
// compared byte for byte.
//
// The random texts come from small grammars of the notations the program reads: decimal with
// signs, points, exponents and blanks; &H, &O and bare & forms and the h suffix; type marks;
// texts that overflow or miss their type mark; texts around the 126-byte cut of the command
// text; control bytes and bytes of 128 and above. No text holds a NUL byte, which no argument
// can carry.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// SplitMix64: a full-period 64-bit generator, the same bits on every platform.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        state_ += 0x9E3779B97F4A7C15u;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // 0 to n - 1; the slight bias of the remainder does not matter here.
    unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
    bool percent(unsigned p) { return below(100) < p; }
    char pick(std::string_view from) { return from[below(static_cast<unsigned>(from.size()))]; }

  private:
    std::uint64_t state_;
};

constexpr std::uint64_t fixed_seed = 0x7A1F0C0DE0C0FFEEu;

constexpr std::string_view decimal_digits = "0123456789";
constexpr std::string_view hex_digits = "0123456789ABCDEFabcdef";
constexpr std::string_view octal_digits = "01234567";
constexpr std::string_view blanks = " \t\n";
constexpr std::string_view marks = "#!%&";

std::string repeat(char c, std::size_t n) {
    return std::string(n, c);
}

std::string digits(Random& random, std::string_view from, unsigned count) {
    std::string text;
    for (unsigned i = 0; i < count; ++i) {
        text += random.pick(from);
    }
    return text;
}

// A count from 0 up, small counts most often.
unsigned small_count(Random& random, unsigned most) {
    return random.below(1 + random.below(most + 1));
}

// The decimal digits of a 64-bit value, with a "-" for the negative ones.
std::string decimal_text(std::int64_t value) {
    const bool negative = value < 0;
    std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : std::uint64_t(value);
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return negative ? "-" + text : text;
}

std::string base_text(std::uint64_t value, unsigned base) {
    static constexpr char symbols[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), symbols[value % base]);
        value /= base;
    } while (value != 0);
    return text;
}

// The edge texts: the documented examples and the boundaries of every range.
std::vector<std::string> edge_tails() {
    // clang-format off
    std::vector<std::string> tails = {
        // Help requests and near misses.
        "", " ", "/?", " /? ", "/??", "-/?", "/H",
        // Decimal.
        "255", "-1", "0", "000", "-0", "+0", "ABC", "FF", "7", "2147483647", "-2147483648",
        "-2147483648.5", "-2147483648.50000001", "-2147483649", "2147483648", "2147483647.5",
        "2147483647.49999999", "2147483647.4999999", "2147483647.4", "4294967295", "4294967296",
        "1E10", "2.5", "3.5", "0.5", "1.5", "-2.5", "-3.5", "2.49", "0.49999999999999999",
        "0.50000000000000001", "1e3", "1E3", "1D3", "1d3", "1E-3", "1E", "1E+", "1E-", "1EX", "E5",
        "1F", "+-5", "--5", "-+5", "5E5E5", "1+2", "1-2", "2,147,483,647", "1,000", "1.2.3", ".5",
        "5.", ".", "..5", "-.5", "+.5", "000123", "0.00123", "1 000 000", " - 1 . 5 E + 2 ",
        "-\t1\t.\t5\tE\t+\t2", "- 1 . 5 D - 2", "9007199254740993", "1.0000000000000001111", "0.1",
        "1.7976931348623158E308", "1.7976931348623159E308", "-1.7976931348623159E308", "1E308",
        "1E309", "-1E309", "1E99999", "1E-99999", "1E-32752", "4.9E-324",
        "2.4703282292062327E-324", "2.4703282292062328E-324", "-1E-400", "1E32767", "1E32768",
        "1E-32768", "0E99999", "0.0E-99999", "-0.0E5",
        // Type marks.
        "12%", "12 %", "40000%", "32767%", "-32768%", "32768%", "-32769%", "40000&", "2147483647&",
        "-2147483648&", "2147483648&", "-2147483649&", "1.5#", "1.5!", "1.5%", "1.5&", "1.0%",
        "1E2%", "1E2&", "1E%", "%", "&&", "#", "!", "12%34", "1E999%", "1E999&", "1E999#",
        "1E999!", "0%", "-0%", "00000000000000000000032767%",
        // Hexadecimal and octal.
        "FFh", "ffh", "FFH", "&hff", "&HFF", "&H+FF", "&H-FF", "FFFFh", "FFFF&h", "10000h",
        "FFFFFFFFh", "h", "H", "zzh", "12abc", " 12abc ", "&H7FFF", "&H8000", "&HFFFF",
        "&H0000FFFF", "&HFFFF&", "&H10000", "&H7FFFFFFF", "&H80000000", "&HFFFFFFFF",
        "&HFFFFFFFF&", "&H80000000&", "&H7FFFFFFF&", "&H-1", "&H-FFFF", "&H-80000000",
        "&H-80000001", "&H-FFFFFFFF", "&HF F", "&H", "&H FF", "&HG", "&H-", "&H&", "&H%", "&HFFH",
        "&H00000000000000001", "&H100000000", "&H123456789", "&H100000000%", "&H100000000&",
        "&HFFFFFFFFF", "&HFFFF%", "&H10000%", "&H7FFF%", "&H8000%", "&O17", "&o17", "&17",
        "&O177777", "&O177777&", "&O37777777777", "&O40000000000", "&", "&O", "&O8", "&O78", "&-7",
        "&+7", "&8", " &HFF", "\t&HFF", "\n&HFF", "-&HFF", "+&HFF", "&H\tFF", "&HFF h", "1.5h",
        "-1h", "1E3h", "&H1E3", "&HFFFFh",
        // Blanks, control bytes and bytes of 128 and above.
        "\t255", "255\t", "2\t5\t5", "1\n2", "\n", "\t", "255\r99", "\r", "\r255", "1\x01" "2",
        "\x1B[0m", "\x7F", "\x80", "\xFF", "1\x80", "\xE9" "2", "255\xA0", "&H\xC3\xA9",
        "\xC2\xA0" "255", "1\xFF" "E3",
    };
    // clang-format on
    // The 126-byte cut, for decimal and hexadecimal texts.
    for (std::size_t n = 118; n <= 132; ++n) {
        tails.push_back("1" + repeat('0', n - 1));
        tails.push_back(repeat(' ', n - 3) + "255");
        tails.push_back("&H" + repeat('0', n - 4) + "FF");
        tails.push_back(repeat('0', n - 3) + "FFh");
        tails.push_back("1" + repeat(' ', n - 2) + "%");
    }
    tails.push_back("1" + repeat('0', 300));
    tails.push_back(repeat('9', 400) + "E-300");
    // Every integer bound that a rule tests, written in each notation, with the marks.
    // clang-format off
    const std::int64_t bounds[] = {
        0, 1, 32767, 32768, 65535, 65536, 2147483647, 2147483648LL, 4294967295LL, 4294967296LL,
        -1, -32768, -32769, -65535, -2147483648LL, -2147483649LL,
    };
    // clang-format on
    for (const std::int64_t b : bounds) {
        const std::string d = decimal_text(b);
        for (const char* suffix : {"", "%", "&", "#", ".5", ".5%", "E0", "E0&"}) {
            tails.push_back(d + suffix);
        }
        if (b >= 0) {
            const auto u = static_cast<std::uint64_t>(b);
            for (const char* suffix : {"", "%", "&"}) {
                tails.push_back("&H" + base_text(u, 16) + suffix);
                tails.push_back("&H-" + base_text(u, 16) + suffix);
                tails.push_back("&O" + base_text(u, 8) + suffix);
                tails.push_back("&" + base_text(u, 8) + suffix);
                tails.push_back(base_text(u, 16) + suffix + "h");
            }
        }
    }
    return tails;
}

// Blanks scattered between the characters of a decimal text, where the reader skips them.
std::string scatter_blanks(Random& random, const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c;
        if (random.percent(8)) {
            out += random.pick(blanks);
        }
    }
    return out;
}

std::string random_mark(Random& random) {
    std::string mark;
    if (random.percent(25)) {
        if (random.percent(20)) {
            mark += ' ';
        }
        mark += random.pick(marks);
    }
    return mark;
}

// What may follow a number: nothing mostly, else a few characters that end it.
std::string random_rest(Random& random) {
    if (!random.percent(15)) {
        return "";
    }
    static constexpr std::string_view enders = "h,.%&#!+-EDxz /\t\x80\xFF";
    return digits(random, enders, 1 + random.below(3));
}

std::string random_decimal(Random& random) {
    std::string text(small_count(random, 2), ' ');
    switch (random.below(10)) {
        case 0:
            text += '-';
            break;
        case 1:
            text += '+';
            break;
        case 2:
            text += random.percent(50) ? "+-" : "--";
            break;
        default:
            break;
    }
    std::string number = repeat('0', random.percent(20) ? small_count(random, 6) : 0);
    number += digits(random, decimal_digits, small_count(random, 22));
    if (random.percent(40)) {
        number += '.';
        number += digits(random, decimal_digits, small_count(random, 22));
    }
    if (random.percent(35)) {
        number += random.pick("EeDd");
        if (random.percent(50)) {
            number += random.pick("+-");
        }
        number += digits(random, decimal_digits, small_count(random, 6));
    }
    text += random.percent(30) ? scatter_blanks(random, number) : number;
    text += random_mark(random);
    text += random_rest(random);
    return text;
}

// Texts close to the integers and halves that round_to_long decides on, with more digits than
// a double holds, so that the parse rounds them onto or off the dividing line.
std::string random_near_half(Random& random) {
    std::int64_t whole;
    switch (random.below(4)) {
        case 0:
            whole = random.below(100);
            break;
        case 1:
            whole = 2147483647 - static_cast<std::int64_t>(random.below(3));
            break;
        case 2:
            whole = -2147483648LL + static_cast<std::int64_t>(random.below(3));
            break;
        default:
            whole = static_cast<std::int64_t>(random.next() >> 33);
            break;
    }
    std::string text = decimal_text(whole);
    text += '.';
    const unsigned length = 1 + random.below(22);
    switch (random.below(3)) {
        case 0:
            text += "5" + repeat('0', length - 1);
            break;
        case 1:
            text += "4" + repeat('9', length);
            break;
        default:
            text += "5" + repeat('0', length - 1) + "1";
            break;
    }
    if (random.percent(20)) {
        // The same value written with an exponent: the point moves, the digits stay.
        text = text + "E" + (random.percent(50) ? "0" : "+00");
    }
    return text + random_mark(random);
}

// Decimal texts at the ends of the double range: the overflow bound, the smallest normal and
// subnormal values, and the underflow to zero.
std::string random_extreme(Random& random) {
    static constexpr std::string_view leads[] = {
        "1.797693134862315",   "1.7976931348623157", "1.7976931348623158", "2.225073858507201",
        "4.94065645841246544", "2.4703282292062327", "2.4703282292062328", "9.999999999999999",
    };
    static constexpr int exponents[] = {308, 308, 308, -308, -324, -324, -324, 307};
    const unsigned which = random.below(8);
    std::string text = random.percent(30) ? "-" : "";
    text += leads[which];
    text += digits(random, decimal_digits, small_count(random, 4));
    text += random.pick("ED");
    text += decimal_text(exponents[which] + static_cast<int>(random.below(3)) - 1);
    return text + random_mark(random);
}

std::string random_base(Random& random) {
    std::string text;
    if (random.percent(10)) {
        text += random.pick(" \t");
    }
    std::string_view alphabet = hex_digits;
    bool suffix = false;
    switch (random.below(6)) {
        case 0:
        case 1:
            text += random.percent(70) ? "&H" : "&h";
            break;
        case 2:
            suffix = true;
            break;
        case 3:
            text += random.percent(70) ? "&O" : "&o";
            alphabet = octal_digits;
            break;
        case 4:
            text += '&';
            alphabet = octal_digits;
            break;
        default: {
            // Digits beyond the base among the valid ones.
            static constexpr std::string_view prefixes[] = {"&H", "&O", "&"};
            text += prefixes[random.below(3)];
            alphabet = "0123456789ABCDEFGHZ";
            break;
        }
    }
    if (!suffix && random.percent(15)) {
        text += random.pick("+-");
    }
    if (random.percent(25)) {
        text += repeat('0', small_count(random, 12));
    }
    text += digits(random, alphabet, small_count(random, 12));
    text += random_mark(random);
    text += random_rest(random);
    if (suffix) {
        text += random.pick("hH");
    }
    return text;
}

// Any bytes but NUL: control bytes, CR (which ends the command text), bytes of 128 and above.
std::string random_bytes(Random& random) {
    std::string text;
    const unsigned length = 1 + random.below(20);
    for (unsigned i = 0; i < length; ++i) {
        text += static_cast<char>(1 + random.below(255));
    }
    return text;
}

// Texts whose number runs into the 126-byte cut or lies beyond it.
std::string random_long(Random& random) {
    const unsigned length = 110 + random.below(40);
    std::string text;
    switch (random.below(4)) {
        case 0:
            text = repeat(' ', random.below(length)) + "-";
            break;
        case 1:
            text = "&H" + repeat('0', random.below(length));
            break;
        case 2:
            text = "0." + repeat('0', random.below(length));
            break;
        default:
            break;
    }
    while (text.size() < length) {
        text += random.pick(random.percent(90) ? decimal_digits : std::string_view(" .E%&h"));
    }
    return text;
}

}  // namespace

int main() {
    std::vector<std::string> tails = edge_tails();
    Random random(fixed_seed);
    struct Share {
        std::string (*make)(Random&);
        int count;
    };
    const Share shares[] = {
        {random_decimal, 1100}, {random_near_half, 450}, {random_extreme, 250},
        {random_base, 650},     {random_bytes, 100},     {random_long, 150},
    };
    for (const Share& share : shares) {
        for (int i = 0; i < share.count; ++i) {
            tails.push_back(share.make(random));
        }
    }
    for (const std::string& tail : tails) {
        std::fwrite(tail.data(), 1, tail.size(), stdout);
        std::fputc('\0', stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
