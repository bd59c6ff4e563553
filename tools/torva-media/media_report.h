// What `torva-media` prints: a movie or a decoded sound as one line of JSON.
#pragma once

#include <string>

#include "media/mp4/movie.h"
#include "media/sound/clip_sound.h"

namespace torva::media {

// {"timescale": T, "tracks": [...]}, each track with its kind, timescale,
// duration, edits, sample count, first and last sample and codec.
std::string movie_report(const Movie& movie);

// {"sample_rate": n, "channels": n, "frames": n, "peak": x}; the peak is the
// largest magnitude of any finite sample.
std::string sound_report(const ClipSound& sound);

}  // namespace torva::media
