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
//
// Pixels whose opacity luma is at or below the black level come out as four
// zero bytes whatever their colour. When enough of the previous frame was
// such clear blocks of pixels, their colour and chroma are not computed at
// all; the bytes are the same either way, only the work differs.
class Composer {
public:
    explicit Composer(ComposePath path = fastest_compose_path()) noexcept;

    // Composes into `frame` at frame.width x frame.height (each 1 or more),
    // resizing its pixels only when their length does not match.
    Status<> compose(const PicturePlanes& picture, Frame& frame);

    // Of the last composed frame, the share of its pixels that were clear
    // (0 before the first frame).
    double clear_share() const noexcept { return clear_share_; }
    // Whether the last frame skipped the colour of its clear blocks of 4 x 4
    // pixels.
    bool skipped_clear() const noexcept { return skip_clear_; }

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
    // Marks the group's clear blocks of four columns.
    void find_clear_blocks(const float* alpha, float black);
    // Vertical passes of colour and chroma and the pixels, for the output
    // columns [first, end) of one group; gives its clear pixels.
    std::uint32_t compose_columns(const PicturePlanes& picture, std::uint32_t group, RowGroup& rows, std::uint32_t first,
                         std::uint32_t end, const ColourMatrix& matrix);

    const ComposeKernels* kernels_;
    bool built_ = false;
    Geometry geometry_;
    VerticalTaps colour_vertical_, alpha_vertical_, chroma_vertical_;
    HorizontalTaps luma_horizontal_, chroma_horizontal_;
    // Whether each filter's lowest and highest source indices never go down
    // (a tent filter's do not), so that a run's ends give its columns.
    bool luma_ordered_ = false, chroma_ordered_ = false;
    std::uint32_t chroma_width_ = 0;
    // Column sums of one group (transposed: four rows per column), and its
    // opacity at target width.
    std::vector<float> colour_sums_, alpha_sums_, cb_sums_, cr_sums_, alpha_out_;
    std::vector<std::uint8_t> clear_;  // per block of four output columns, in the current group
    double clear_share_ = 0;
    bool skip_clear_ = false;
};

}  // namespace torva::media
