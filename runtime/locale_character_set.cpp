/*
 * Picks the terminal's character set from the locale variables and the terminal's UTF-8 flag. The
 * first variable with a value gives the locale name; its codeset is cut out, folded to a plain
 * spelling and compared with the few known ones. The flag matters only where no locale is named or
 * the locale claims UTF-8.
 */
#include "runtime/locale_character_set.hpp"

#include <cstddef>

namespace talvor::runtime {
namespace {

// The codeset's name reduced to lower-case letters and digits: "ISO-8859-1" and "iso8859_1"
// both become "iso88591". A name too long for any of the known ones reduces to nothing.
class FoldedName {
  public:
    explicit FoldedName(std::string_view name) noexcept {
        for (const char c : name) {
            if (c == '-' || c == '_') {
                continue;
            }
            // A seventeenth kept character empties the name, so a long codeset cannot match by its
            // first 16 characters.
            if (size_ == capacity) {
                size_ = 0;
                return;
            }
            text_[size_++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    bool is(std::string_view folded) const noexcept {
        return std::string_view(text_, size_) == folded;
    }

  private:
    static constexpr std::size_t capacity = 16;
    char text_[capacity]{};
    std::size_t size_ = 0;
};

bool is_set(const char* value) noexcept {
    return value != nullptr && value[0] != '\0';
}

}  // namespace

CharacterSet character_set_of_codeset(std::string_view name) noexcept {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        return CharacterSet::ascii;
    }
    std::string_view codeset = name.substr(dot + 1);
    // Without an '@', find gives npos and substr keeps everything; "en_US.ISO-8859-15@euro" leaves
    // "ISO-8859-15", which folds to "iso885915".
    codeset = codeset.substr(0, codeset.find('@'));
    const FoldedName folded(codeset);
    if (folded.is("utf8")) {
        return CharacterSet::utf8;
    }
    if (folded.is("iso88591") || folded.is("latin1")) {
        return CharacterSet::latin1;
    }
    if (folded.is("iso885915") || folded.is("latin9")) {
        return CharacterSet::latin9;
    }
    return CharacterSet::ascii;
}

CharacterSet terminal_character_set(const LocaleVariables& variables,
                                    bool terminal_takes_utf8) noexcept {
    const char* locale = nullptr;
    // The first non-empty variable decides alone: with LC_ALL "en_US" and LANG "en_US.UTF-8" the
    // result is ASCII.
    for (const char* value : {variables.lc_all, variables.lc_ctype, variables.lang}) {
        if (is_set(value)) {
            locale = value;
            break;
        }
    }
    // Only these exact names leave the choice to the terminal; "C.UTF-8" goes on to its codeset.
    if (locale == nullptr || std::string_view(locale) == "C" ||
        std::string_view(locale) == "POSIX") {
        return terminal_takes_utf8 ? CharacterSet::utf8 : CharacterSet::ascii;
    }
    const CharacterSet named = character_set_of_codeset(locale);
    if (named == CharacterSet::utf8 && !terminal_takes_utf8) {
        return CharacterSet::utf8_without_c1;
    }
    return named;
}

}  // namespace talvor::runtime
