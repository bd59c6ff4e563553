/*
 * Picks each request setting from the environment first, then from the character or the build.
 */
#include "content/fetch_config.h"

#include "core/build_settings.h"

namespace torva::content {

FetchConfig make_fetch_config(const Environment& env, const Character& character, std::string install_id,
                              std::string_view default_base) {
    const std::string* base = env.get("APP_API_BASE");
    const std::string* canvas = env.get("APP_CANVAS_ID");
    const std::string* key = env.get("APP_KEY");
    FetchConfig config;
    // The parts are joined as they stand: base B and canvas id 7 give B/canvases/7/delivery, and a
    // base ending in a slash would give two slashes in a row.
    config.url = (base ? *base : std::string(default_base)) + "/canvases/" + (canvas ? *canvas : character.canvas_id) +
                 "/delivery";
    config.key = key ? *key : character.app_key.value_or("");
    config.install_id = std::move(install_id);
    return config;
}

FetchConfig make_fetch_config(const Environment& env, const Character& character, std::string install_id) {
    return make_fetch_config(env, character, std::move(install_id), build::content_api_base);
}

}  // namespace torva::content
