// Where the delivery of this build's character is fetched from and what the
// request carries, fixed at start-up.
#pragma once

#include <string>
#include <string_view>

#include "core/character.h"
#include "core/environment.h"

namespace torva::content {

struct FetchConfig {
    // Base URL + "/canvases/" + canvas id + "/delivery", before "target" and
    // "formats" are added (the store names the canvas folder after it).
    std::string url;
    std::string key;
    std::string install_id;
    std::string target = "windows";
};

// The base URL from APP_API_BASE, else `default_base` (the build's content
// API base); the canvas id from APP_CANVAS_ID, else the character's; the key
// from APP_KEY, else the character's `appKey`, else empty.
FetchConfig make_fetch_config(const Environment& env, const Character& character, std::string install_id,
                              std::string_view default_base);

// The same, with the build's content API base.
FetchConfig make_fetch_config(const Environment& env, const Character& character, std::string install_id);

// The URL actually requested: "target" and "formats" pairs appended to the
// query when it has none of that key, before any fragment.
std::string request_url(std::string_view url, std::string_view target);

}  // namespace torva::content
