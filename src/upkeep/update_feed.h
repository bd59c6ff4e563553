// The update feed: a small JSON document naming the newest version and, per
// platform or once for all, where its package is, its minisign signature and
// its format.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace torva::upkeep {

// A longer feed is refused unread.
inline constexpr std::size_t max_feed_bytes = 256 * 1024;

inline constexpr std::string_view platform_key = "windows-x86_64";

struct FeedEntry {
    std::string version;
    std::string notes;
    std::string pub_date;
    std::string url;
    std::string signature;  // base64 of the package's ".minisig" file
    std::string format;     // "nsis", "wix", "app" or "appimage"
};

// Reads the feed for one platform: `platforms[platform]` when the feed has
// `platforms`, else the top-level `url`, `signature` and `format`. Refuses a
// wrong shape, a duplicate key, a URL that is not http(s), an unknown format
// and a signature that is not base64.
Result<FeedEntry> read_feed(std::string_view text, std::string_view platform = platform_key);

// The entry when its version is newer than `current`, none when it is not;
// a version that does not parse is an error.
Result<std::optional<FeedEntry>> choose_update(const FeedEntry& entry, std::string_view current);

// Whether this program can install packages of the format.
bool installable_format(std::string_view format) noexcept;

}  // namespace torva::upkeep
