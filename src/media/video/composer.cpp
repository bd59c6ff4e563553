#include "media/video/composer.h"

#include <algorithm>
#include <string>

#include "media/try.h"

namespace torva::media {

namespace {

int horizontal_shift(int layout) { return layout == Layout420 || layout == Layout422 ? 1 : 0; }
int vertical_shift(int layout) { return layout == Layout420 ? 1 : 0; }

}  // namespace

ComposePath fastest_compose_path() noexcept { return have_sse2_kernels() ? ComposePath::Sse2 : ComposePath::Scalar; }

Status<> check_picture(const PicturePlanes& p) {
    if (p.bits_per_component != 8) return fail(std::to_string(p.bits_per_component) + "-bit pictures are not supported");
    if (p.layout < LayoutMonochrome || p.layout > Layout444) return fail("pixel layout " + std::to_string(p.layout));
    if (p.width < 1 || p.height < 2 || !p.luma || p.luma_stride < p.width) return fail("dav1d gave an empty picture");
    if (p.layout != LayoutMonochrome) {
        const int sx = horizontal_shift(p.layout);
        const std::int64_t chroma_width = (p.width + sx) >> sx;
        if (!p.cb || !p.cr || p.chroma_stride < chroma_width) return fail("dav1d gave a picture without chroma");
    }
    return done();
}

Composer::Composer(ComposePath path) noexcept
    : vertical_(path == ComposePath::Sse2 ? vertical_pass_sse2 : vertical_pass_scalar),
      convert_(path == ComposePath::Sse2 ? convert_pixels_sse2 : convert_pixels_scalar),
      sse2_(path == ComposePath::Sse2) {}

void Composer::build(const Geometry& g) {
    const auto w = static_cast<std::uint32_t>(g.width);
    const auto h = static_cast<std::uint32_t>(g.height);
    const std::uint32_t half = h / 2;
    luma_horizontal_ = make_resample_filter(w, g.target_width);
    colour_vertical_ = make_resample_filter(half, g.target_height);
    alpha_vertical_ = make_resample_filter(half, g.target_height, h - half);
    if (sse2_) luma_lanes_ = lane_taps(luma_horizontal_, g.target_width);
    colour_row_.assign(w, 0.0f);
    alpha_row_.assign(w, 0.0f);
    luma_out_.assign(g.target_width, 0.0f);
    alpha_out_.assign(g.target_width, 0.0f);
    // Without chroma every pixel is grey: both chroma rows stay at the
    // middle level.
    cb_out_.assign(g.target_width, 128.0f);
    cr_out_.assign(g.target_width, 128.0f);
    if (g.chroma) {
        const std::uint32_t chroma_width = (w + static_cast<std::uint32_t>(g.shift_x)) >> g.shift_x;
        const std::uint32_t chroma_height = (h + static_cast<std::uint32_t>(g.shift_y)) >> g.shift_y;
        const std::uint32_t colour_rows =
            std::clamp((half + static_cast<std::uint32_t>(g.shift_y)) >> g.shift_y, 1u, chroma_height);
        chroma_horizontal_ = make_resample_filter(chroma_width, g.target_width);
        chroma_vertical_ = make_resample_filter(colour_rows, g.target_height);
        if (sse2_) chroma_lanes_ = lane_taps(chroma_horizontal_, g.target_width);
        cb_row_.assign(chroma_width, 0.0f);
        cr_row_.assign(chroma_width, 0.0f);
    }
    geometry_ = g;
    built_ = true;
}

Status<> Composer::compose(const PicturePlanes& picture, Frame& frame) {
    TORVA_CHECK(check_picture(picture));
    if (frame.width == 0 || frame.height == 0) return fail("cannot draw at " + std::to_string(frame.width) + "x" + std::to_string(frame.height));

    const bool chroma = picture.layout != LayoutMonochrome;
    const Geometry geometry{picture.width,
                            picture.height,
                            chroma ? horizontal_shift(picture.layout) : 0,
                            chroma ? vertical_shift(picture.layout) : 0,
                            chroma,
                            frame.width,
                            frame.height};
    if (!built_ || !(geometry == geometry_)) build(geometry);

    const std::uint32_t out_width = frame.width;
    const std::size_t row_bytes = static_cast<std::size_t>(out_width) * 4;
    const std::size_t length = row_bytes * frame.height;
    if (frame.pixels.size() != length) frame.pixels.resize(length);

    const auto width = static_cast<std::uint32_t>(picture.width);
    const std::uint32_t chroma_width = chroma ? static_cast<std::uint32_t>(cb_row_.size()) : 0;
    const bool luma_identity = luma_horizontal_.identity;
    const ColourMatrix matrix = colour_matrix(picture);
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        const std::size_t ct = static_cast<std::size_t>(y) * colour_vertical_.taps;
        vertical_(picture.luma, picture.luma_stride, colour_vertical_.indices.data() + ct,
                  colour_vertical_.weights.data() + ct, colour_vertical_.taps, width, colour_row_.data());
        const std::size_t at = static_cast<std::size_t>(y) * alpha_vertical_.taps;
        vertical_(picture.luma, picture.luma_stride, alpha_vertical_.indices.data() + at,
                  alpha_vertical_.weights.data() + at, alpha_vertical_.taps, width, alpha_row_.data());
        if (chroma) {
            const std::size_t vt = static_cast<std::size_t>(y) * chroma_vertical_.taps;
            const std::uint32_t* indices = chroma_vertical_.indices.data() + vt;
            const float* weights = chroma_vertical_.weights.data() + vt;
            vertical_(picture.cb, picture.chroma_stride, indices, weights, chroma_vertical_.taps, chroma_width, cb_row_.data());
            vertical_(picture.cr, picture.chroma_stride, indices, weights, chroma_vertical_.taps, chroma_width, cr_row_.data());
            if (sse2_) {
                horizontal_pass_pair_sse2(cb_row_.data(), cr_row_.data(), chroma_horizontal_, chroma_lanes_, out_width,
                                          cb_out_.data(), cr_out_.data());
            } else {
                horizontal_pass_pair(cb_row_.data(), cr_row_.data(), chroma_horizontal_, out_width, cb_out_.data(),
                                     cr_out_.data());
            }
        }
        const float* luma = colour_row_.data();
        const float* alpha = alpha_row_.data();
        if (!luma_identity) {
            if (sse2_) {
                horizontal_pass_pair_sse2(colour_row_.data(), alpha_row_.data(), luma_horizontal_, luma_lanes_, out_width,
                                          luma_out_.data(), alpha_out_.data());
            } else {
                horizontal_pass_pair(colour_row_.data(), alpha_row_.data(), luma_horizontal_, out_width,
                                     luma_out_.data(), alpha_out_.data());
            }
            luma = luma_out_.data();
            alpha = alpha_out_.data();
        }
        convert_(luma, alpha, cb_out_.data(), cr_out_.data(), out_width, matrix,
                 frame.pixels.data() + y * row_bytes);
    }
    return done();
}

}  // namespace torva::media
