// The codec of a track's first sample description, and the esds descriptors
// that carry an AAC track's AudioSpecificConfig.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.h"
#include "media/mp4/box_cursor.h"
#include "media/mp4/movie.h"

namespace torva::media {

struct EsdsInfo {
    std::uint8_t object_type = 0;  // 0 when no decoder config came first
    bool has_decoder_config = false;
    // The decoder specific info; absent when the descriptors end without one.
    std::optional<std::vector<std::uint8_t>> config;
};

// Reads descriptors up to the decoder specific info, or to the end.
Result<EsdsInfo> parse_esds(Bytes payload);

// Reads the stsd box of a sample table (the payload of `stbl`).
Result<SampleCodec> read_sample_codec(Bytes stbl);

}  // namespace torva::media
