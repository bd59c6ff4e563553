// Which decoded frames of a track its edit list keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/mp4/movie.h"

namespace torva::media {

struct FrameRange {
    std::size_t start = 0;
    std::size_t end = 0;  // one past the last kept frame
};

// The first edit with a media time that is not negative selects the frames;
// without one every frame is kept. A segment duration of 0 keeps the rest.
FrameRange edit_frame_range(const std::vector<EditEntry>& edits, std::uint32_t track_timescale,
                            std::uint32_t movie_timescale, std::uint32_t sample_rate, std::size_t frames);

}  // namespace torva::media
