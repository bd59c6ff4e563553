// Path rules of the application: the base and data folders, and the forms in
// which paths are compared and registered.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/environment.h"
#include "core/result.h"

namespace torva {

// Drops a leading "\\?\", turns "/" into "\" and lower-cases the text.
std::string normalised_path(std::string_view path);

// Drops a leading "\\?\" and encloses the path in double quotes.
std::string registration_value(std::string_view path);

// %LOCALAPPDATA%; else %USERPROFILE%\AppData\Local; else the temporary folder.
std::filesystem::path base_folder(const Environment& env, const std::filesystem::path& temp);

// The base folder joined with the bundle id.
std::filesystem::path data_folder_path(const std::filesystem::path& base, std::string_view bundle_id);

// Creates the folder with its parents when missing.
Status<> ensure_folder(const std::filesystem::path& folder);

}  // namespace torva

namespace torva {

// Whether the executable runs from an installed location: below the base
// folder's "Programs" or below one of the program-files folders named by
// `ProgramFiles`, `ProgramW6432` and `ProgramFiles(x86)` (unset or blank ones
// skipped). Compared in the normalised form.
bool is_installed_location(std::string_view executable, std::string_view base_folder, const Environment& env);

}  // namespace torva
