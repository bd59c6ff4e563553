// Recognising a sound file from its bytes, the name's extension only
// breaking ties.
#pragma once

#include <string_view>

#include "media/mp4/box_cursor.h"
#include "media/sound/library_handles.h"

namespace torva::media {

// The text after the last dot of the file name; none for a name that only
// begins with a dot.
std::string_view file_extension(std::string_view path) noexcept;

// True when bytes 4 to 7 name a box that only an MP4 file starts with.
bool looks_like_mp4(Bytes file) noexcept;

// The demuxer for these bytes among the ones this program reads (WAV, MP3,
// MP4/MOV), or null. The content must be recognised on its own: a name never
// makes a file of unknown bytes into a sound file.
const AVInputFormat* probe_sound_format(Bytes file, std::string_view extension);

}  // namespace torva::media
