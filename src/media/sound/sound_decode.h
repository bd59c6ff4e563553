// Decoding sounds completely into memory: the sound track of a clip's MP4
// file, or a separate MP3, M4A or WAV file. Nothing is resampled or remixed
// here; the result keeps the file's own rate and channels.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/result.h"
#include "media/mp4/box_cursor.h"
#include "media/mp4/movie.h"
#include "media/sound/clip_sound.h"

namespace torva::media {

// `track` is an AAC sound track read from `file` by read_movie; the result is
// trimmed to the track's first non-empty edit.
Result<ClipSound, SoundError> decode_mp4_sound(Bytes file, const Track& track, std::uint32_t movie_timescale);

// `path` only lends its extension as a hint to the format probe; the bytes
// decide what the file is.
Result<ClipSound, SoundError> decode_sound_file(Bytes file, std::string_view path);

}  // namespace torva::media
