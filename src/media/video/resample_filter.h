// The tent filter that scales pictures along one axis: linear interpolation
// when enlarging, an average over a tent as wide as the scale when shrinking.
#pragma once

#include <cstdint>
#include <vector>

namespace torva::media {

// For each destination index the same number of taps, stored index-major:
// the taps of destination i are [i * taps, (i + 1) * taps).
struct ResampleFilter {
    std::vector<std::uint32_t> indices;  // source indices, offset already added
    std::vector<float> weights;
    std::uint32_t taps = 0;
    bool identity = false;  // every destination index copies its own source index
};

// From `source` to `destination` entries (each taken as 1 when 0); `offset` is
// added to every source index so that a filter can address part of a plane.
ResampleFilter make_resample_filter(std::uint32_t source, std::uint32_t destination, std::uint32_t offset = 0);

}  // namespace torva::media
