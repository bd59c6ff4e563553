// One picture that shows what a run showed: the first frame of every clip,
// each labelled with its time and name, on a checkerboard so that
// transparency shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/video/frame.h"

namespace torva::tool {

struct SheetEntry {
    std::uint64_t ms = 0;
    std::string clip;
    media::Frame frame;  // premultiplied, as the player draws it
};

// An opaque premultiplied frame (every alpha 255), empty for no entries.
media::Frame contact_sheet(const std::vector<SheetEntry>& entries);

}  // namespace torva::tool
