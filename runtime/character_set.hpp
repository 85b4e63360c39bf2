// The character sets in which a terminal can take the glyphs of the text screen: the platform
// layer finds the terminal's, the console keeps it, and the glyph tables
// (runtime/code_page_437.hpp) give each glyph's bytes in it.
#pragma once

#include <cstdint>

namespace talvor::runtime {

enum class CharacterSet : std::uint8_t {
    utf8,             // every glyph as its UTF-8 sequence
    utf8_without_c1,  // UTF-8, but "?" for each glyph whose sequence holds a byte 0x80 to 0x9F
    latin1,           // ISO 8859-1: one byte a glyph
    latin9,  // ISO 8859-15: Latin-1 with eight of its signs replaced (¼ and ½ among them)
    ascii,   // only the glyphs of bytes 32 to 126 as themselves
};

}  // namespace talvor::runtime
