// Turning one stacked picture (colour above, opacity below) into a
// premultiplied BGRA frame at the size the window draws.
#pragma once

#include <cstdint>
#include <vector>

#include "core/result.h"
#include "media/video/compose_kernels.h"
#include "media/video/frame.h"
#include "media/video/picture_planes.h"
#include "media/video/resample_filter.h"

namespace torva::media {

enum class ComposePath : std::uint8_t { Scalar, Sse2 };

// SSE2 wherever the build targets it.
ComposePath fastest_compose_path() noexcept;

// The checks of a picture before anything is read from it: the bit depth,
// the layout, and plane geometry that covers the picture.
Status<> check_picture(const PicturePlanes& picture);

// Keeps its filters and row buffers between pictures of one clip; they are
// rebuilt only when the picture's geometry or the target size changes.
class Composer {
public:
    explicit Composer(ComposePath path = fastest_compose_path()) noexcept;

    // Composes into `frame` at frame.width x frame.height (each 1 or more),
    // resizing its pixels only when their length does not match.
    Status<> compose(const PicturePlanes& picture, Frame& frame);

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

    VerticalPass vertical_;
    ConvertPixels convert_;
    bool sse2_;
    bool built_ = false;
    Geometry geometry_;
    ResampleFilter luma_horizontal_;
    ResampleFilter colour_vertical_;
    ResampleFilter alpha_vertical_;
    ResampleFilter chroma_horizontal_;
    ResampleFilter chroma_vertical_;
    // The horizontal filters regrouped for the SSE2 pass.
    LaneTaps luma_lanes_;
    LaneTaps chroma_lanes_;
    // Source-width rows after the vertical pass, then target-width rows.
    std::vector<float> colour_row_, alpha_row_, cb_row_, cr_row_;
    std::vector<float> luma_out_, alpha_out_, cb_out_, cr_out_;
};

}  // namespace torva::media
