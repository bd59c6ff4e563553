// Makers keep their media beside the delivery: the tool turns references
// relative to the document's folder into absolute paths before the player
// sees them, so that the player keeps its own rules for what it is given.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace torva::tool {

// The delivery text with every relative media reference (clip files of
// every size, sounds, stills) made absolute against `folder`; URLs,
// "file://" references and absolute paths stay as they are. A text that is
// no JSON object comes back unchanged for the engine to refuse.
std::string resolve_relative_media(std::string_view text, const std::filesystem::path& folder);

}  // namespace torva::tool
