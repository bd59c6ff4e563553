/*
 * Works out from the environment, the character and the build's key whether updates run and from
 * which feed. configure_updates fills the version, key and idle times first, then returns early
 * with on still false when a condition is missing, so the feed address is built only for a run
 * with updates on.
 */
#include "upkeep/update_config.h"

#include "core/text.h"

namespace torva::upkeep {
namespace {

void replace_all(std::string& text, std::string_view what, std::string_view with) {
    // The search resumes behind the inserted text, so a replacement that contains the placeholder
    // is not expanded again. The searched text must not be empty, as that matches at every
    // position.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

std::string current_version(const Character& character) {
    return character.version + "+" + std::to_string(character.build);
}

std::string feed_url(const Environment& env, std::string_view asset_base, const Character& character) {
    std::string url;
    if (const std::string* given = env.get("APP_FEED_URL")) {
        url = *given;
    } else {
        url = std::string(asset_base) + "/character-apps/" + ascii_lower(character.name) + "/windows/latest.json";
    }
    replace_all(url, "{{current_version}}", current_version(character));
    replace_all(url, "{{target}}", "windows");
    replace_all(url, "{{arch}}", "x86_64");
    return url;
}

UpdateConfig configure_updates(const Environment& env, const Character& character, bool installed,
                               std::string_view public_key, std::string_view asset_base,
                               std::vector<std::string>& lines) {
    UpdateConfig config;
    // The flag lifts the need to be installed and shortens the idle checks from 60 s to 5 s; a
    // public key is required either way.
    const bool asked = env.flag("APP_UPDATES");
    config.current_version = current_version(character);
    config.public_key = std::string(public_key);
    config.idle_wait = update_idle_seconds(env);
    config.idle_period = asked ? 5.0 : 60.0;
    if (!installed && !asked) {
        lines.push_back("[app] updates are off: not installed");
        return config;
    }
    if (public_key.empty()) {
        lines.push_back("[app] updates are off: this build has no updater public key");
        return config;
    }
    config.on = true;
    config.feed_url = feed_url(env, asset_base, character);
    lines.push_back("[app] updates on: version " + config.current_version + ", feed " + config.feed_url);
    return config;
}

}  // namespace torva::upkeep
