// Conversions between UTF-8 text and the other forms the program meets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace torva {

// A path from UTF-8 text, and back.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

// A whole unsigned decimal: an optional leading "+", then one or more digits,
// nothing else, within the type's range.
std::optional<std::uint32_t> parse_u32(std::string_view text) noexcept;
std::optional<std::uint64_t> parse_u64(std::string_view text) noexcept;

// ASCII lower case; other bytes unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace torva
