// The headless player's report: one JSON object per notice.
#pragma once

#include <cstdint>
#include <string>

#include "player/notice.h"

namespace torva::tool {

// {"ms": 0, "notice": "Pose", "pose": "idle"} and the like, without a newline.
std::string notice_line(std::uint64_t ms, const player::Notice& notice);

}  // namespace torva::tool
