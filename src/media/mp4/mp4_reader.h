// Reading a whole, non-fragmented MP4 file held in memory into a Movie.
#pragma once

#include "core/result.h"
#include "media/mp4/box_cursor.h"
#include "media/mp4/movie.h"

namespace torva::media {

// `file` is the complete file; sample extents are checked against its length.
// On failure the result is one English message and no partial movie.
Result<Movie> read_movie(Bytes file);

}  // namespace torva::media
