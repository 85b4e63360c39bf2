// Screen mode in memory: what the console layer sends to a terminal (its bytes and its cursor
// operations), and its cursor column. How a terminal is sent the cursor operations is the
// platform layer's (tests/runtime/test_terminal_sequences.cpp).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/code_page_437.hpp"
#include "runtime/console.hpp"
#include "runtime/control_bytes.hpp"
#include "tests/support/fake_device.hpp"

namespace {

using namespace talvor::runtime;
using talvor_test::DeviceGuard;
using talvor_test::FakeDevice;

class ScreenConsole : public ::testing::Test {
  protected:
    ScreenConsole() : guard_(device_) { start(80); }

    // A new run on a terminal `columns` wide.
    void start(int columns) {
        device_.stdout_terminal = true;
        device_.columns = columns;
        device_.output.clear();
        device_.received.clear();
        device_.position = 0;
        device_.write_calls = 0;
        probe_console();
    }

    // Draws `text` byte by byte, without a line end, and sends it; returns the transcript of
    // what the terminal received for it (the cursor operations as <home>, <column 4> and so on).
    std::string draw(const std::string& text) {
        device_.received.clear();
        for (const char c : text) {
            console_detail::put_char(static_cast<std::uint8_t>(c));
        }
        console_shutdown();
        return device_.transcript();
    }

    int column() const { return console_state().cursor_column; }

    FakeDevice device_;

  private:
    DeviceGuard guard_;
};

std::string repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

TEST_F(ScreenConsole, WidthIsTheTerminalsWithinOneTo254And80WhenUnknown) {
    const struct {
        int columns;
        int width;
    } cases[] = {{0, 80},    {-1, 80},   {1, 1},     {40, 40},   {80, 80},
                 {132, 132}, {254, 254}, {255, 254}, {256, 254}, {1000, 254}};
    for (const auto& c : cases) {
        start(c.columns);
        EXPECT_TRUE(console_state().stdout_is_terminal);
        EXPECT_EQ(console_state().screen_width, c.width) << c.columns;
        EXPECT_EQ(column(), 1);
    }
    // A pipe is never measured.
    device_.stdout_terminal = false;
    device_.columns = 40;
    probe_console();
    EXPECT_EQ(console_state().screen_width, 80);
}

TEST_F(ScreenConsole, LongLinesWrapWithTheLayersOwnLineEndBeforeTheGlyphThatWouldNotFit) {
    EXPECT_EQ(device_.output, "");
    print_line(repeat('a', 80));
    print_line("next");
    EXPECT_EQ(device_.output, repeat('a', 80) + "\r\nnext\r\n");

    device_.output.clear();
    print_line(repeat('b', 100));
    EXPECT_EQ(device_.output, repeat('b', 80) + "\r\n" + repeat('b', 20) + "\r\n");

    // The same rule at other widths: rows of `width` glyphs, a line end after each but the
    // last one's only once.
    for (const int width : {1, 7, 40, 254}) {
        for (const int length : {1, width - 1, width, width + 1, 2 * width, 2 * width + 3}) {
            if (length < 1) {
                continue;
            }
            start(width);
            print_line(repeat('x', length));
            std::string expected;
            for (int left = length; left > 0; left -= width) {
                expected += repeat('x', left < width ? left : width) + "\r\n";
            }
            EXPECT_EQ(device_.output, expected) << width << " " << length;
            EXPECT_EQ(column(), 1);
        }
    }
}

TEST_F(ScreenConsole, FullRowKeepsItsWrapForTheNextGlyph) {
    EXPECT_EQ(draw(repeat('a', 80)), repeat('a', 80));
    EXPECT_EQ(column(), 81);
    EXPECT_EQ(draw("b"), "\r\nb");
    EXPECT_EQ(column(), 2);
}

TEST_F(ScreenConsole, TabsDrawBlanksToTheNextStopAndWrapLikeGlyphs) {
    const struct {
        int width;
        int column_before;
        std::string drawn;  // by the tab
        int column_after;
    } cases[] = {
        {80, 1, repeat(' ', 8), 9},
        {80, 8, " ", 9},
        {80, 9, repeat(' ', 8), 17},
        {80, 16, " ", 17},
        {80, 79, repeat(' ', 2), 81},  // fills the row; the stop is column 81
        {80, 80, " ", 81},
        {80, 81, "\r\n" + repeat(' ', 8), 9},
        {40, 37, repeat(' ', 4), 41},
        {30, 29, "  \r\n" + repeat(' ', 8), 9},  // no stop between 29 and the row's end
        {5, 3, repeat(' ', 3), 6},               // no stop after column 1 on this screen
        {5, 6, "\r\n" + repeat(' ', 5), 6},
        {1, 1, " ", 2},
    };
    for (const auto& c : cases) {
        start(c.width);
        draw(repeat('.', c.column_before - 1));
        ASSERT_EQ(column(), c.column_before);
        EXPECT_EQ(draw("\t"), c.drawn) << c.width << " " << c.column_before;
        EXPECT_EQ(column(), c.column_after) << c.width << " " << c.column_before;
    }
}

TEST_F(ScreenConsole, ControlBytesActOnTheCursorByTheDevicesCursorOperations) {
    const struct {
        int width;
        std::string text;
        std::string received;
        int column_after;
    } cases[] = {
        {80, "ab\n", "ab\r\n", 1},
        {80, "ab\rc", "ab\r\nc", 2},
        {80, "ab\x0b", "ab<home>", 1},
        {80, "ab\x0c", "ab<home><clear>", 1},
        {80, "ab\vc", "ab<home>c", 2},
        {80, "ab\x1c", "ab<column 4>", 4},
        {80, "ab\x1d", "ab<column 2>", 2},
        {80, "ab\x1e", "ab<up><column 3>", 3},
        {80, "ab\x1f", "ab<down><column 3>", 3},
        {80, "\x1d", "", 1},  // left at the edge
        {80, "\x1c", "<column 2>", 2},
        {80, "\x1e\x1f", "<up><column 1><down><column 1>", 1},
        {80, repeat('a', 78) + "\x1c", repeat('a', 78) + "<column 80>", 80},
        {80, repeat('a', 79) + "\x1c", repeat('a', 79), 80},  // right from the last column
        {80, repeat('a', 80) + "\x1c", repeat('a', 80), 81},  // right at the edge
        {80, repeat('a', 80) + "\x1d", repeat('a', 80) + "<column 80>", 80},
        // A move up from a full row keeps the row full: the next glyph starts a new row.
        {80, repeat('a', 80) + "\x1e" + "X", repeat('a', 80) + "<up><column 80>\r\nX", 2},
        {80, repeat('a', 80) + "\x1f", repeat('a', 80) + "<down><column 80>", 81},
        {254, repeat('a', 252) + "\x1c", repeat('a', 252) + "<column 254>", 254},
        {254, repeat('a', 98) + "\x1c", repeat('a', 98) + "<column 100>", 100},
        {9, repeat('a', 7) + "\x1c", repeat('a', 7) + "<column 9>", 9},
        {80, repeat('a', 10) + "\x1d", repeat('a', 10) + "<column 10>", 10},
        {254, repeat('a', 97) + "\x1c", repeat('a', 97) + "<column 99>", 99},
        {1, "\x1c\x1d", "", 1},
        {1, "\x1e", "<up><column 1>", 1},
    };
    for (const auto& c : cases) {
        start(c.width);
        EXPECT_EQ(draw(c.text), c.received) << c.text;
        EXPECT_EQ(column(), c.column_after) << c.text;
    }
}

// The bytes that act on the screen are exactly those that control_byte::acts_on_screen names:
// every other byte shows its glyph, in one cell.
TEST_F(ScreenConsole, EveryByteShowsItsGlyphUnlessItActsOnTheScreen) {
    const std::vector<int> acting = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const bool acts = std::find(acting.begin(), acting.end(), b) != acting.end();
        EXPECT_EQ(control_byte::acts_on_screen(byte), acts) << b;
        start(80);
        draw("ab");
        const bool shows_glyph =
            draw(std::string(1, static_cast<char>(b))) == glyph_utf8(byte) && column() == 4;
        EXPECT_EQ(shows_glyph, !acts) << b;
    }
}

TEST_F(ScreenConsole, BellIsAWriteOfItsOwnAndDoesNotMoveTheCursor) {
    print_line("ab\acd");
    EXPECT_EQ(device_.output, "ab\acd\r\n");
    EXPECT_EQ(device_.write_calls, 3u);  // "ab", the bell, then "cd" with the line end
    start(80);
    EXPECT_EQ(draw("ab\a"), "ab\a");
    EXPECT_EQ(column(), 3);
}

TEST_F(ScreenConsole, GlyphsAreCodePage437InUtf8) {
    print_line(std::string("\x01\x02\x03\x04\x05\x06\x08\x1b\x7f", 9));
    print_line(std::string("\x00\x80\x81\x82\xb0\xdb\xe1\xfe\xff", 9));
    print_line(" !~");
    EXPECT_EQ(device_.output,
              "☺☻♥♦♣♠◘←⌂\r\n"
              " Çüé░█ß■\u00a0\r\n"
              " !~\r\n");
}

// The symbols of bytes 1 to 31 and 127, written out here from the code page's chart rather than
// taken from the program's table. (The C library's code page 437 converter, the reference of
// the upper half, maps these bytes to control characters.)
struct LowerGlyph {
    std::uint8_t byte;
    const char* utf8;
    const char* name;
};
constexpr LowerGlyph lower_glyphs[] = {
    {0x01, "\u263a", "white smiling face"},
    {0x02, "\u263b", "black smiling face"},
    {0x03, "\u2665", "black heart suit"},
    {0x04, "\u2666", "black diamond suit"},
    {0x05, "\u2663", "black club suit"},
    {0x06, "\u2660", "black spade suit"},
    {0x07, "\u2022", "bullet"},
    {0x08, "\u25d8", "inverse bullet"},
    {0x09, "\u25cb", "white circle"},
    {0x0a, "\u25d9", "inverse white circle"},
    {0x0b, "\u2642", "male sign"},
    {0x0c, "\u2640", "female sign"},
    {0x0d, "\u266a", "eighth note"},
    {0x0e, "\u266b", "beamed eighth notes"},
    {0x0f, "\u263c", "white sun with rays"},
    {0x10, "\u25ba", "black right-pointing pointer"},
    {0x11, "\u25c4", "black left-pointing pointer"},
    {0x12, "\u2195", "up down arrow"},
    {0x13, "\u203c", "double exclamation mark"},
    {0x14, "\u00b6", "pilcrow sign"},
    {0x15, "\u00a7", "section sign"},
    {0x16, "\u25ac", "black rectangle"},
    {0x17, "\u21a8", "up down arrow with base"},
    {0x18, "\u2191", "upwards arrow"},
    {0x19, "\u2193", "downwards arrow"},
    {0x1a, "\u2192", "rightwards arrow"},
    {0x1b, "\u2190", "leftwards arrow"},
    {0x1c, "\u221f", "right angle"},
    {0x1d, "\u2194", "left right arrow"},
    {0x1e, "\u25b2", "black up-pointing triangle"},
    {0x1f, "\u25bc", "black down-pointing triangle"},
    {0x7f, "\u2302", "house"},
};

// Each lower byte's glyph is its symbol of the chart, and a byte that does not act on the
// screen is drawn as that symbol in one cell.
TEST_F(ScreenConsole, LowerBytesAreTheSymbolsOfTheCodePagesChart) {
    for (const LowerGlyph& g : lower_glyphs) {
        SCOPED_TRACE(g.name);
        EXPECT_EQ(glyph_utf8(g.byte), g.utf8);
        if (!control_byte::acts_on_screen(g.byte)) {
            start(80);
            EXPECT_EQ(draw(std::string(1, static_cast<char>(g.byte))), g.utf8);
            EXPECT_EQ(column(), 2);
        }
    }
}

// An 8-bit or ASCII terminal gets one byte a glyph: the glyph's own byte where its set has it,
// "?" where it does not; UTF-8 without C1 controls gets the glyph's UTF-8 or "?". The rows and
// columns are those of a UTF-8 terminal: on a screen ten columns wide the fourteen glyphs take
// ten cells on one row and four on the next.
TEST_F(ScreenConsole, GlyphsInAnEightBitOrAsciiTerminalAreItsBytesOrAQuestionMark) {
    const std::string text("\x01\x1b\x7f\x82\x81\x9c\xab\xac\xe1\xe9\xf1\xf8\xff\xb0", 14);
    const struct {
        CharacterSet set;
        std::string first_row;
        std::string second_row;
    } cases[] = {
        {CharacterSet::utf8, "☺←⌂éü£½¼ßΘ", "±°\u00a0░"},
        {CharacterSet::utf8_without_c1, "???éü£½¼??", "±°\u00a0?"},
        {CharacterSet::latin1, "???\xe9\xfc\xa3\xbd\xbc\xdf?", "\xb1\xb0\xa0?"},
        {CharacterSet::latin9, "???\xe9\xfc\xa3??\xdf?", "\xb1\xb0\xa0?"},
        {CharacterSet::ascii, "??????????", "????"},
    };
    for (const auto& c : cases) {
        device_.character_set = c.set;
        start(10);
        EXPECT_EQ(console_state().character_set, c.set);
        print_line(text);
        EXPECT_EQ(device_.output, c.first_row + "\r\n" + c.second_row + "\r\n")
            << static_cast<int>(c.set);
        EXPECT_EQ(column(), 1);
    }
}

// Every byte of the text, in every 8-bit and ASCII terminal, reaches it as one byte that is
// printable: never a C0 control, DEL or a C1 control that the terminal would obey. A terminal
// that is sent UTF-8 without C1 controls gets one glyph's sequence, with no byte below 32 and
// none from 0x80 to 0x9F, in one cell.
TEST_F(ScreenConsole, EightBitTerminalsAreSentNoControlByteOfTheText) {
    for (const CharacterSet set :
         {CharacterSet::latin1, CharacterSet::latin9, CharacterSet::ascii}) {
        device_.character_set = set;
        for (int b = 0; b < 256; ++b) {
            start(80);
            draw(std::string(1, static_cast<char>(b)));
            const std::string context =
                std::to_string(static_cast<int>(set)) + " byte " + std::to_string(b);
            if ((b >= 7 && b <= 13) || (b >= 28 && b <= 31)) {
                continue;  // the bytes that act: the layer's own sequences, checked elsewhere
            }
            ASSERT_EQ(device_.output.size(), 1u) << context;
            const auto sent = static_cast<unsigned char>(device_.output[0]);
            EXPECT_TRUE((sent >= 0x20 && sent < 0x7F) || sent >= 0xA0) << context;
            EXPECT_EQ(column(), 2) << context;
        }
    }
    device_.character_set = CharacterSet::utf8_without_c1;
    for (int b = 0; b < 256; ++b) {
        if ((b >= 7 && b <= 13) || (b >= 28 && b <= 31)) {
            continue;
        }
        start(80);
        draw(std::string(1, static_cast<char>(b)));
        const std::string context = "UTF-8 without C1 byte " + std::to_string(b);
        ASSERT_FALSE(device_.output.empty()) << context;
        for (const char c : device_.output) {
            const auto sent = static_cast<unsigned char>(c);
            EXPECT_TRUE(sent >= 0x20 && !(sent >= 0x80 && sent < 0xA0)) << context;
        }
        EXPECT_TRUE(device_.output == "?" ||
                    device_.output == glyph_utf8(static_cast<std::uint8_t>(b)))
            << context;
        EXPECT_EQ(column(), 2) << context;
    }
}

// `c` in UTF-8, by the encoding's own rule (the glyphs are all below U+10000).
std::string utf8_of(char32_t c) {
    std::string text;
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

TEST(CodePage437, AsciiFormIsPrintableAsciiAndQuestionMarks) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const std::string expected = b == 0               ? " "
                                     : b >= 32 && b < 127 ? std::string(1, static_cast<char>(b))
                                                          : "?";
        EXPECT_EQ(glyph_bytes(byte, CharacterSet::ascii), expected) << b;
    }
}

// The UTF-8 form of every glyph is its character's UTF-8: the byte table and the character
// table tell of the same glyphs.
TEST(CodePage437, Utf8FormIsTheUtf8OfTheGlyphsCharacter) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        ASSERT_LT(glyph_character(byte), 0x10000u) << b;
        EXPECT_EQ(glyph_bytes(byte, CharacterSet::utf8), utf8_of(glyph_character(byte))) << b;
    }
}

TEST(CodePage437, SymbolsOfTheLowBytesAreDistinctAndPrintableAsciiIsItself) {
    for (int b = 32; b < 127; ++b) {
        EXPECT_EQ(glyph_utf8(static_cast<std::uint8_t>(b)), std::string(1, static_cast<char>(b)));
    }
    EXPECT_EQ(glyph_utf8(0), " ");
    std::vector<char32_t> seen;
    for (int b = 1; b < 256; ++b) {
        if (b < 32 || b >= 127) {
            const char32_t c = glyph_character(static_cast<std::uint8_t>(b));
            EXPECT_GE(c, 0xA0u) << b;  // neither ASCII nor a C0 or C1 control
            for (const char32_t other : seen) {
                EXPECT_NE(c, other) << b;
            }
            seen.push_back(c);
        }
    }
}

// Fails the test when a run of bytes in `received` holds any control byte but the layer's own
// (CR LF, BEL), an escape, a C1 control or a malformed UTF-8 sequence, or when a cursor
// operation would set a column outside a screen `width` wide.
void expect_only_own_controls(const std::vector<FakeDevice::Received>& received, int width,
                              const std::string& context) {
    for (const FakeDevice::Received& piece : received) {
        if (piece.operation) {
            if (piece.operation->kind == platform::CursorOperation::Kind::to_column) {
                ASSERT_GE(piece.operation->column, 1) << context;
                ASSERT_LE(piece.operation->column, width) << context;
            }
            continue;
        }
        const std::string& sent = piece.text;
        std::size_t i = 0;
        while (i < sent.size()) {
            const auto b = static_cast<unsigned char>(sent[i]);
            if (b == '\r') {
                ASSERT_TRUE(i + 1 < sent.size() && sent[i + 1] == '\n') << context;
                i += 2;
            } else if (b == 7 || (b >= 32 && b < 127)) {
                ++i;
            } else if (b >= 0xC2 && b < 0xF0) {
                const std::size_t length = b < 0xE0 ? 2 : 3;
                ASSERT_LE(i + length, sent.size()) << context;
                char32_t c = b & (length == 2 ? 0x1F : 0x0F);
                for (std::size_t k = 1; k < length; ++k) {
                    const auto next = static_cast<unsigned char>(sent[i + k]);
                    ASSERT_EQ(next & 0xC0, 0x80) << context;
                    c = (c << 6) | (next & 0x3F);
                }
                ASSERT_GE(c, 0xA0u) << context;
                i += length;
            } else {
                FAIL() << "raw byte " << int(b) << " in " << context;
            }
        }
    }
}

TEST_F(ScreenConsole, NoByteOfTheTextReachesTheTerminalRawUnlessPrintableAscii) {
    for (int b = 0; b < 256; ++b) {
        start(80);
        print_line(std::string("a") + static_cast<char>(b) + "z");
        expect_only_own_controls(device_.received, 80, "byte " + std::to_string(b));
    }
    std::mt19937 random(6);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 130);
    std::uniform_int_distribution<int> width(1, 254);
    for (int run = 0; run < 2000; ++run) {
        const int columns = width(random);
        start(columns);
        std::string text(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : text) {
            c = static_cast<char>(byte(random));
        }
        print_line(text);
        print_line(text);
        expect_only_own_controls(device_.received, columns, "run " + std::to_string(run));
        ASSERT_EQ(column(), 1);
    }
}

TEST_F(ScreenConsole, LineThatFitsOnTheRowGoesOutInOneWrite) {
    const std::string lines[] = {"", "TALVOR Version 1.00  July 1, 1994", repeat('a', 80),
                                 std::string(80, '\xdb'), "\x01\x08\x1b\x7f\x80\xff"};
    for (const std::string& line : lines) {
        start(80);
        print_line(line);
        EXPECT_EQ(device_.write_calls, 1u) << line;
    }
    start(254);
    print_line(std::string(254, '\xdb'));  // 3 bytes in UTF-8 each
    EXPECT_EQ(device_.write_calls, 1u);
    EXPECT_EQ(device_.output.size(), 254u * 3 + 2);
}

TEST_F(ScreenConsole, OutputCannotFail) {
    device_.failure = talvor_test::fail_from(0, talvor_test::device_io_error_code());
    EXPECT_NO_THROW(print_line("lost"));
    EXPECT_EQ(column(), 1);

    // A write that fails loses the rest of its block only.
    start(80);
    device_.failure = talvor_test::fail_once_at(3, talvor_test::device_io_error_code());
    EXPECT_NO_THROW(print_line("abcdef"));
    print_line("next");
    EXPECT_EQ(device_.output, "abcnext\r\n");

    // Interrupted and busy writes lose nothing (where the platform layer has them).
    if (device_.interrupted_code && device_.busy_code) {
        start(80);
        device_.failure = nullptr;
        device_.eintr_first = 3;
        device_.eagain_first = 2;
        device_.waits = 0;
        print_line("whole");
        EXPECT_EQ(device_.output, "whole\r\n");
        EXPECT_EQ(device_.waits, 2);
    }
}

TEST_F(ScreenConsole, FitsOnLineCountsFromTheCursorColumn) {
    const struct {
        int column;
        Count length;
        bool new_line;
    } cases[] = {
        {1, 300, false}, {6, 75, false}, {6, 76, true},
        {81, 0, false},  {81, 1, true},  {6, 256, true},
    };
    for (const auto& c : cases) {
        start(80);
        draw(repeat('a', c.column - 1));
        EXPECT_EQ(draw(""), "");
        console_detail::fits_on_line(c.length);
        EXPECT_EQ(draw(""), c.new_line ? "\r\n" : "") << c.column << " " << c.length;
    }
}

}  // namespace
