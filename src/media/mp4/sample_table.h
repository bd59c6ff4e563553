// Turning a track's sample table boxes into the list of its samples.
#pragma once

#include <cstdint>
#include <vector>

#include "core/result.h"
#include "media/mp4/box_cursor.h"
#include "media/mp4/movie.h"

namespace torva::media {

// Reads the sizes, chunk offsets, sample-to-chunk runs and times of `stbl`
// (its payload). Every sample must lie inside the file of `file_size` bytes.
Result<std::vector<Sample>> read_samples(Bytes stbl, std::uint64_t file_size);

}  // namespace torva::media
