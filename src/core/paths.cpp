/*
 * Works out where the application keeps its data and whether its executable lies in an installed
 * location. The location check is purely textual: both sides go through `normalised_path`, then
 * `is_below` compares prefixes, without looking at the disk. Settings of the environment come in
 * through `Environment`, so the results depend on the arguments alone, except in `ensure_folder`,
 * which creates folders.
 */
#include "core/paths.h"

#include "core/text.h"

namespace torva {
namespace {

std::string_view without_verbatim_prefix(std::string_view path) {
    constexpr std::string_view prefix = "\\\\?\\";
    if (path.starts_with(prefix)) path.remove_prefix(prefix.size());
    return path;
}

}  // namespace

std::string normalised_path(std::string_view path) {
    // The prefix goes first, while its backslashes are as given; `\\?\C:/Apps/X.exe` becomes
    // `c:\apps\x.exe`.
    std::string out = ascii_lower(without_verbatim_prefix(path));
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

std::string registration_value(std::string_view path) {
    return "\"" + std::string(without_verbatim_prefix(path)) + "\"";
}

std::filesystem::path base_folder(const Environment& env, const std::filesystem::path& temp) {
    if (const std::string* local = env.get("LOCALAPPDATA")) return path_from_utf8(*local);
    if (const std::string* profile = env.get("USERPROFILE")) return path_from_utf8(*profile) / "AppData" / "Local";
    return temp;
}

std::filesystem::path data_folder_path(const std::filesystem::path& base, std::string_view bundle_id) {
    // `/` discards the left side when the right side is an absolute path, so the id must be a
    // plain relative name.
    return base / path_from_utf8(bundle_id);
}

Status<> ensure_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(ec.message());
    return done();
}

}  // namespace torva

namespace torva {
namespace {

bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string without_trailing_separators(std::string folder) {
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

bool is_below(const std::string& executable, std::string folder) {
    folder = without_trailing_separators(std::move(folder));
    if (folder.empty()) return false;
    // The closing separator makes the match end at a whole folder name: without it, `c:\program
    // files` would also match `c:\program files (x86)\x.exe`.
    folder += '\\';
    return executable.starts_with(folder);
}

// A base folder may end in a separator ("C:\Users\Ann\AppData\Local\").
std::string programs_folder(std::string_view base_folder) {
    return without_trailing_separators(normalised_path(base_folder)) + "\\programs";
}

}  // namespace

bool is_installed_location(std::string_view executable, std::string_view base_folder, const Environment& env) {
    const std::string exe = normalised_path(executable);
    if (is_below(exe, programs_folder(base_folder))) return true;
    // In a 32-bit process on 64-bit Windows `ProgramFiles` names the x86 folder, and
    // `ProgramW6432` still names the 64-bit one.
    for (const char* name : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"}) {
        const std::string* folder = env.get(name);
        if (folder != nullptr && !is_blank(*folder) && is_below(exe, normalised_path(*folder))) return true;
    }
    return false;
}

}  // namespace torva
