// The benchmark corpus: number texts of the kinds the converter reads, generated from a fixed
// seed so that every run and every machine measures the same texts.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Corpus {
    // Texts that parse_number, strtod and std::from_chars all read the same way: integers of
    // up to 10 digits, and decimals of up to 17 significant digits with or without a point and
    // an exponent from −30 to 30, some negative.
    std::vector<std::string> decimal;
    // "&H" hexadecimal and "&O" or "&" octal texts, some with a sign or a type mark.
    std::vector<std::string> base;
};

// `count` texts of each kind.
Corpus make_corpus(std::size_t count);

}  // namespace bench
