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
    return base / path_from_utf8(bundle_id);
}

Status<> ensure_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(ec.message());
    return done();
}

}  // namespace torva
