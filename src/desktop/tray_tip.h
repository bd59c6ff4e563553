// The tray icon's tip: the character's name as UTF-16, cut to fit the
// 128-unit field of the icon data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torva::desktop {

inline constexpr std::size_t tray_tip_units = 127;

// UTF-8 to UTF-16; a byte that does not start a well-formed sequence becomes
// U+FFFD.
std::u16string utf16_from_utf8(std::string_view utf8);

// The name as UTF-16, at most 127 units, never ending inside a surrogate pair.
std::u16string tray_tip(std::string_view name);

}  // namespace torva::desktop
