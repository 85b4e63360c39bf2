// The C library's code page 437 converter, as a reference that is independent of the program's
// own glyph table. A C library without its conversion modules (a cross-architecture run under an
// emulator) has none: the tests that need it then skip and say so.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>

namespace talvor_test {

inline constexpr const char* no_cp437_reference =
    "the C library has no code page 437 converter here (no conversion modules for this "
    "architecture); the glyph table is checked against it on the builds that have one";

inline std::optional<std::string> cp437_as_utf8(const std::string& bytes) {
    const iconv_t convert = ::iconv_open("UTF-8", "CP437");
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string in = bytes;
    std::string out(bytes.size() * 4, '\0');
    char* in_at = in.data();
    char* out_at = out.data();
    std::size_t in_left = in.size();
    std::size_t out_left = out.size();
    const std::size_t converted = ::iconv(convert, &in_at, &in_left, &out_at, &out_left);
    ::iconv_close(convert);
    if (converted == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    out.resize(out.size() - out_left);
    return out;
}

}  // namespace talvor_test
