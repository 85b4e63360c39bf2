// The C library's character set converters (code page 437, Latin-1, Latin-9), as a reference
// that is independent of the program's own glyph tables. A C library without its conversion modules
// (a cross-architecture run under an emulator) has none: the tests that need it then skip and say
// so.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>

namespace talvor_test {

inline constexpr const char* no_cp437_reference =
    "the C library has no code page 437 converter here (no conversion modules for this "
    "architecture); the glyph table is checked against it on the builds that have one";

// `bytes` converted from character set `from` to `to`; nothing when the C library has no such
// converter or a character has no form in `to`.
inline std::optional<std::string> iconv_convert(const char* to, const char* from,
                                                const std::string& bytes) {
    const iconv_t convert = ::iconv_open(to, from);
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

inline std::optional<std::string> cp437_as_utf8(const std::string& bytes) {
    return iconv_convert("UTF-8", "CP437", bytes);
}

// Whether the C library can convert from UTF-8 to `to`.
inline bool has_converter_to(const char* to) {
    const iconv_t convert = ::iconv_open(to, "UTF-8");
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    ::iconv_close(convert);
    return true;
}

}  // namespace talvor_test
