// The id of this installation, sent to the content service and analytics:
// a lowercase UUID version 4, kept in "TorvaPlayer/install-id".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace torva::content {

// 36 characters, "-" at 8, 13, 18 and 23 and a hex digit of either case
// everywhere else; nothing else (not even a line end).
bool is_install_id(std::string_view text) noexcept;

// The id kept under the data folder, as read; when it is missing or not an
// id, a fresh one, which is written back if that can be done. Never fails:
// an unwritable disk gives a new id per start.
std::string install_id(const std::filesystem::path& data);

}  // namespace torva::content
