// One update check, as the "updates" thread runs it: the feed, the version
// comparison, the package download and its signature check.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "content/http_client.h"
#include "core/result.h"
#include "upkeep/update_config.h"

namespace torva::upkeep {

// A package that passed its signature check, ready for the installer.
struct DownloadedUpdate {
    std::string version;
    std::string format;  // "nsis" or "wix"
    std::filesystem::path package;
    std::string signature;  // checked again just before the package starts
};

struct CheckOutcome {
    std::optional<DownloadedUpdate> update;  // none: nothing newer
    std::string feed_version;
};

// A longer package is refused while it arrives.
inline constexpr std::uint64_t max_package_bytes = 512ull << 20;

// Where the package goes: `package_stem` with ".exe" (nsis) or ".msi" (wix)
// added. A package that is refused for any reason is deleted.
Result<CheckOutcome> check_for_update(const content::HttpClient& http, const UpdateConfig& config,
                                      const std::filesystem::path& package_stem);

// Downloads a package with "Accept: application/octet-stream" to `file`; a
// status other than 200 is "Download request failed with status: {status}".
// A body over `max_bytes` fails and leaves no file.
Status<> download_package(const content::HttpClient& http, const std::string& url,
                          const std::filesystem::path& file, std::uint64_t max_bytes = max_package_bytes);

}  // namespace torva::upkeep
