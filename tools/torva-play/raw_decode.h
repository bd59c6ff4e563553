// The yardstick for the player's cost: the same number of frames of a clip
// decoded by libdav1d alone, on one thread, with nothing composed or shown.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/result.h"

namespace torva::tool {

// CPU seconds this thread spent decoding `frames` pictures of the clip,
// starting again at its first sample whenever it ends.
Result<double> raw_decode_cpu_seconds(const std::filesystem::path& clip, std::uint64_t frames);

}  // namespace torva::tool
