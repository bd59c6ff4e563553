// The audio library's error codes as this program words them.
#pragma once

#include "media/sound/clip_sound.h"

namespace torva::media {

// "malformed stream: ...", "seek error: ...", "limit reached: ...",
// "decoder needs to be reset", or the library's own text for input/output
// and unsupported-feature errors.
SoundError library_error(int code);

// A packet whose data the decoder could not make sense of, as opposed to a
// failure of the decoder itself.
bool is_damaged_data(int code) noexcept;

}  // namespace torva::media
