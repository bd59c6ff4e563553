// The player's notices as the debug log shows them: the variant's name and
// its fields ("Clip { clip: \"intro\", rate: 1.0 }").
#pragma once

#include <string>

#include "player/notice.h"

namespace torva::desktop {

std::string notice_debug_text(const player::Notice& notice);

}  // namespace torva::desktop
