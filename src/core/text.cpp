/*
 * Converts between UTF-8, paths and numbers; a malformed number comes back as an empty optional.
 */
#include "core/text.h"

#include <charconv>

namespace torva {

std::filesystem::path path_from_utf8(std::string_view text) {
    // The char8_t string is what marks the bytes as UTF-8; a plain char string would be read in
    // the platform's narrow encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

namespace {

template <class T>
std::optional<T> parse_unsigned(std::string_view text) noexcept {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // Only one plus was removed, so "++5", "-1" and " 7" all end here.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    T value{};
    const auto [last, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still be too large: "4294967296" gives none as 32 bits but parses as 64.
    if (ec != std::errc() || last != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint32_t> parse_u32(std::string_view text) noexcept { return parse_unsigned<std::uint32_t>(text); }
std::optional<std::uint64_t> parse_u64(std::string_view text) noexcept { return parse_unsigned<std::uint64_t>(text); }

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace torva
