// Whether this run looks for updates, where, and how long it waits for the
// user to be idle before installing one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/character.h"
#include "core/environment.h"

namespace torva::upkeep {

struct UpdateConfig {
    bool on = false;
    std::string feed_url;         // placeholders already replaced
    std::string current_version;  // "{version}+{build}"
    std::string public_key;       // base64 of a minisign public key file
    double idle_wait = 600.0;     // seconds of no input before an install
    double idle_period = 60.0;    // seconds between idle checks
};

// "{version}+{build}" of the character.
std::string current_version(const Character& character);

// `APP_FEED_URL`, else the asset base + "/character-apps/<name in lower
// case>/windows/latest.json"; then "{{current_version}}", "{{target}}" and
// "{{arch}}" replaced.
std::string feed_url(const Environment& env, std::string_view asset_base, const Character& character);

// On with a public key when installed, or when `APP_UPDATES` is "1". The
// lines say why updates are off; the caller logs them.
UpdateConfig configure_updates(const Environment& env, const Character& character, bool installed,
                               std::string_view public_key, std::string_view asset_base,
                               std::vector<std::string>& lines);

}  // namespace torva::upkeep
