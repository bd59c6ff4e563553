// The composer of one output row at a time, as it was before the four-row
// kernels: the benchmarks' "old SSE2" case.
#pragma once

#include <cstdint>
#include <vector>

#include "media/video/composer.h"

namespace torva::bench {

// A filter's taps regrouped for four destinations at a time: for block j
// and tap k, the four lanes' indices and weights side by side.
struct LaneTaps {
    std::vector<std::uint32_t> indices;
    std::vector<float> weights;
    std::uint32_t taps = 0;
    std::uint32_t blocks = 0;
};

class RowComposer {
public:
    // False where the composer refuses the picture.
    bool compose(const media::PicturePlanes& picture, media::Frame& frame);

private:
    struct Geometry {
        std::int64_t width = 0;
        std::int64_t height = 0;
        int shift_x = 0;
        int shift_y = 0;
        bool chroma = false;
        std::uint32_t target_width = 0;
        std::uint32_t target_height = 0;
        bool operator==(const Geometry&) const = default;
    };
    void build(const Geometry& geometry);

    bool built_ = false;
    Geometry geometry_;
    media::ResampleFilter luma_horizontal_, colour_vertical_, alpha_vertical_, chroma_horizontal_, chroma_vertical_;
    LaneTaps luma_lanes_, chroma_lanes_;
    std::vector<float> colour_row_, alpha_row_, cb_row_, cr_row_;
    std::vector<float> luma_out_, alpha_out_, cb_out_, cr_out_;
};

}  // namespace torva::bench
