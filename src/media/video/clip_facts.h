// What a clip's file says about its timing and size, worked out before any
// picture is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/mp4/movie.h"

namespace torva::media {

struct ClipFacts {
    std::vector<std::uint64_t> frame_times_ms;  // one per video sample, in sample order
    std::uint64_t duration_ms = 0;
    std::size_t frame_count = 0;  // video samples
    std::uint32_t width = 0;      // the drawing size: the AV1 entry's width
    std::uint32_t height = 0;     // and half its stacked height
    bool has_sound = false;       // a sound track exists, decodable or not
};

// Milliseconds from the first sample's presentation time; the first sample is
// the origin even when a later one is presented earlier (those become 0).
std::vector<std::uint64_t> frame_times_ms(const Track& video);

// From the edit list, else the track's own duration, else the last frame's
// time plus one frame at 24 per second.
std::uint64_t clip_duration_ms(const Movie& movie, const Track& video, const std::vector<std::uint64_t>& frame_times);

// Seconds of sound to drop from the front so that the sound starts with the
// first shown picture; never negative.
double sound_lead_in_seconds(const Movie& movie, const Track& video, const Track& sound);

// Seconds to whole milliseconds, rounded half away from zero and saturating.
std::uint64_t seconds_to_ms(double seconds);

}  // namespace torva::media
