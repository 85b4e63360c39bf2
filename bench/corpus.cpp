#include "corpus.hpp"

#include <cstdint>
#include <random>

namespace bench {
namespace {

// The engine's output sequence is fixed by the C++ standard; the distributions are not, so the
// draws below use only the raw numbers.
class Draw {
  public:
    explicit Draw(std::uint64_t seed) : engine_(seed) {}

    // A number from 0 to n − 1 (the bias of the remainder is far below what matters here).
    unsigned below(unsigned n) { return static_cast<unsigned>(engine_() % n); }
    // A number from low to high.
    int between(int low, int high) {
        return low + static_cast<int>(below(static_cast<unsigned>(high - low + 1)));
    }
    bool chance(unsigned percent) { return below(100) < percent; }

  private:
    std::mt19937_64 engine_;
};

std::string digits(Draw& draw, int count, unsigned base, bool first_nonzero) {
    static constexpr char symbols[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < count; ++i) {
        const unsigned low = i == 0 && first_nonzero ? 1 : 0;
        text += symbols[low + draw.below(base - low)];
    }
    return text;
}

std::string integer_text(Draw& draw) {
    std::string text = draw.chance(20) ? "-" : "";
    return text + digits(draw, draw.between(1, 10), 10, true);
}

std::string decimal_text(Draw& draw) {
    const int significant = draw.between(1, 17);
    std::string mantissa = digits(draw, significant, 10, true);
    std::string text = draw.chance(20) ? "-" : "";
    if (draw.chance(60)) {
        // A point somewhere among the digits, or before them after some zeros.
        const int point = draw.between(-3, significant);
        if (point <= 0) {
            text.append("0.").append(static_cast<std::size_t>(-point), '0').append(mantissa);
        } else {
            const auto split = static_cast<std::size_t>(point);
            text.append(mantissa, 0, split).append(".").append(mantissa, split);
        }
    } else {
        text.append(mantissa);
    }
    if (draw.chance(60)) {
        text.append("E").append(std::to_string(draw.between(-30, 30)));
    }
    return text;
}

std::string base_text(Draw& draw) {
    const bool hexadecimal = draw.chance(70);
    std::string text = hexadecimal ? "&H" : draw.chance(50) ? "&O" : "&";
    if (draw.chance(10)) {
        text += "-";
    }
    // Up to 32 bits of magnitude: 8 hexadecimal digits, or 11 octal ones led by 0 to 3.
    const int count = hexadecimal ? draw.between(1, 8) : draw.between(1, 11);
    std::string number = digits(draw, count, hexadecimal ? 16 : 8, false);
    if (!hexadecimal && count == 11) {
        number[0] = static_cast<char>('0' + draw.below(4));
    }
    text += number;
    // The "&" mark only where the number is sure to be a long integer (below 2^31), so that
    // no text of the corpus raises an error.
    const bool below_2_to_31 = hexadecimal ? count <= 7 : count <= 10;
    static constexpr const char* marks[] = {"", "", "", "#", "!", "&"};
    return text + marks[draw.below(below_2_to_31 ? 6 : 5)];
}

}  // namespace

Corpus make_corpus(std::size_t count) {
    Draw draw(20260101);
    Corpus corpus;
    for (std::size_t i = 0; i < count; ++i) {
        corpus.decimal.push_back(draw.chance(35) ? integer_text(draw) : decimal_text(draw));
        corpus.base.push_back(base_text(draw));
    }
    return corpus;
}

}  // namespace bench
