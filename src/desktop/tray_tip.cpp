#include "desktop/tray_tip.h"

#include <cstdint>

namespace torva::desktop {

namespace {

constexpr char32_t replacement = 0xFFFD;

// One code point from the front of the text; well-formed sequences only
// (no overlong forms, no surrogates, nothing above U+10FFFF).
char32_t take_code_point(std::string_view& text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t b0 = byte(0);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t lowest = 0;
    if (b0 < 0x80) {
        text.remove_prefix(1);
        return b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, cp = b0 & 0x1F, lowest = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, cp = b0 & 0x0F, lowest = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, cp = b0 & 0x07, lowest = 0x10000;
    } else {
        text.remove_prefix(1);
        return replacement;
    }
    std::size_t i = 1;
    for (; i < length && i < text.size() && (byte(i) & 0xC0) == 0x80; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
    if (i < length || cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        // Only the bytes read so far are replaced; the next may start a sequence.
        text.remove_prefix(i);
        return replacement;
    }
    text.remove_prefix(length);
    return cp;
}

}  // namespace

std::u16string utf16_from_utf8(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const char32_t cp = take_code_point(utf8);
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

std::u16string tray_tip(std::string_view name) {
    std::u16string tip = utf16_from_utf8(name);
    if (tip.size() <= tray_tip_units) return tip;
    std::size_t cut = tray_tip_units;
    // A high surrogate as the last unit would leave half a character.
    if (tip[cut - 1] >= 0xD800 && tip[cut - 1] <= 0xDBFF) --cut;
    tip.resize(cut);
    return tip;
}

}  // namespace torva::desktop
