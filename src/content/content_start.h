// What the application sets up for its content once, when the player is
// created and before any network access: the fetch configuration with the
// install id, the one store of the canvas (for the loader and the refresh),
// and the kept release when it is complete (for the player, which then plays
// without a network).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "content/fetch_config.h"
#include "content/kept.h"

namespace torva::content {

struct ContentStart {
    FetchConfig config;
    std::shared_ptr<const Kept> store;
    std::optional<KeptDelivery> kept;
};

// `data` is the application's data folder.
ContentStart start_content(const std::filesystem::path& data, const Environment& env, const Character& character);

}  // namespace torva::content
