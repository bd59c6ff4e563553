/*
 * Resamples the planes of an 8-bit picture and turns them into pixels, one group of output rows at
 * a time. compose checks the picture, has build remake the filters when the geometry differs, then
 * sums the opacity rows of each group and leaves the colour rows to compose_columns. The sums sit
 * in member buffers that the next group overwrites, so groups run in turn and one Composer cannot
 * serve two threads at once. The clear pixels counted in one frame choose the next frame's path:
 * whole rows, or only the runs that find_clear_blocks leaves.
 */
#include "media/video/composer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/try.h"

namespace torva::media {

namespace {

// A shift of 1 halves that direction: 4:2:0 halves both, 4:2:2 only the columns, and 4:4:4
// neither.
int horizontal_shift(int layout) { return layout == Layout420 || layout == Layout422 ? 1 : 0; }
int vertical_shift(int layout) { return layout == Layout420 ? 1 : 0; }

// Skipping clear blocks needs the opacity at target width before the pixels
// and splits a group's columns into runs whose vertical passes overlap at
// their edges; below this share of clear pixels in the previous frame, one
// pass over the whole width costs less.
constexpr double skip_from_share = 0.125;

// build sizes clear_ by this and compose turns block numbers back into columns with it, so both
// must use the same value.
constexpr std::uint32_t block_columns = 4;

}  // namespace

ComposePath fastest_compose_path() noexcept { return sse2_kernels() ? ComposePath::Sse2 : ComposePath::Scalar; }

// Runs before any plane is read, because build and the kernels take these sizes and pointers as
// given.
Status<> check_picture(const PicturePlanes& p) {
    if (p.bits_per_component != 8) return fail(std::to_string(p.bits_per_component) + "-bit pictures are not supported");
    if (p.layout < LayoutMonochrome || p.layout > Layout444) return fail("pixel layout " + std::to_string(p.layout));
    // Two rows are the least that leave one for colour and one for opacity, since build halves the
    // height. The stride test also turns away negative strides.
    if (p.width < 1 || p.height < 2 || !p.luma || p.luma_stride < p.width) return fail("dav1d gave an empty picture");
    if (p.layout != LayoutMonochrome) {
        const int sx = horizontal_shift(p.layout);
        // Rounds up, so an odd last column keeps its chroma sample: width 5 with shift 1 needs (5
        // + 1) >> 1 = 3.
        const std::int64_t chroma_width = (p.width + sx) >> sx;
        if (!p.cb || !p.cr || p.chroma_stride < chroma_width) return fail("dav1d gave a picture without chroma");
    }
    return done();
}

// Asking for SSE2 where sse2_kernels() gives null falls back to the scalar kernels, so kernels_ is
// never null.
Composer::Composer(ComposePath path) noexcept
    : kernels_(path == ComposePath::Sse2 && sse2_kernels() ? sse2_kernels() : &scalar_kernels()) {}

void Composer::build(const Geometry& g) {
    const auto w = static_cast<std::uint32_t>(g.width);
    const auto h = static_cast<std::uint32_t>(g.height);
    // With an odd height the middle row belongs to neither half: for 7 rows, half is 3, colour
    // takes rows 0 to 2 and opacity starts at row 7 - 3 = 4.
    const std::uint32_t half = h / 2;
    luma_horizontal_ = horizontal_taps(make_resample_filter(w, g.target_width), g.target_width);
    colour_vertical_ = vertical_taps(make_resample_filter(half, g.target_height), g.target_height);
    alpha_vertical_ = vertical_taps(make_resample_filter(half, g.target_height, h - half), g.target_height);
    // The sums are held per source column, before the horizontal pass; alpha_out_ is held per
    // target column, after it.
    colour_sums_.assign(static_cast<std::size_t>(w) * group_rows, 0.0f);
    alpha_sums_.assign(colour_sums_.size(), 0.0f);
    alpha_out_.assign(static_cast<std::size_t>(g.target_width) * group_rows, 0.0f);
    // Rounds up, so a narrower last block still has its flag: 10 columns give (10 + 3) / 4 = 3
    // blocks, the last with 2 columns.
    clear_.assign((g.target_width + block_columns - 1) / block_columns, 0);
    const auto ordered = [](const HorizontalTaps& f) {
        return std::is_sorted(f.lowest.begin(), f.lowest.end()) && std::is_sorted(f.highest.begin(), f.highest.end());
    };
    luma_ordered_ = ordered(luma_horizontal_);
    chroma_width_ = 0;
    if (g.chroma) {
        chroma_width_ = (w + static_cast<std::uint32_t>(g.shift_x)) >> g.shift_x;
        const std::uint32_t chroma_height = (h + static_cast<std::uint32_t>(g.shift_y)) >> g.shift_y;
        // Only the chroma rows of the colour half: 7 luma rows at 4:2:0 give half 3 and (3 + 1) >>
        // 1 = 2 rows of the 4 in the plane.
        const std::uint32_t colour_rows =
            std::clamp((half + static_cast<std::uint32_t>(g.shift_y)) >> g.shift_y, 1u, chroma_height);
        chroma_horizontal_ = horizontal_taps(make_resample_filter(chroma_width_, g.target_width), g.target_width);
        chroma_vertical_ = vertical_taps(make_resample_filter(colour_rows, g.target_height), g.target_height);
        chroma_ordered_ = ordered(chroma_horizontal_);
        cb_sums_.assign(static_cast<std::size_t>(chroma_width_) * group_rows, 0.0f);
        cr_sums_.assign(cb_sums_.size(), 0.0f);
    }
    geometry_ = g;
    built_ = true;
    // A share measured at another geometry says nothing about this one, so the first frame after a
    // rebuild takes the whole-width path.
    clear_share_ = 0;
    skip_clear_ = false;
}

// A block is clear only when every lane of its columns is at or below black; one higher value ends
// the search of that block. alpha must already be at target width, with the lanes of a column side
// by side.
void Composer::find_clear_blocks(const float* alpha, float black) {
    const auto width = static_cast<std::size_t>(geometry_.target_width);
    for (std::size_t b = 0; b < clear_.size(); ++b) {
        // Lanes past the group's last row repeat that row, so all four
        // lanes can be looked at.
        const std::size_t end = std::min(width, (b + 1) * block_columns) * group_rows;
        bool clear = true;
        for (std::size_t i = b * block_columns * group_rows; clear && i < end; ++i) clear = alpha[i] <= black;
        clear_[b] = clear;
    }
}

// Finds the source columns the run needs, sums just those vertically, then lets the compose kernel
// do the horizontal pass and the pixels. rows must already hold the group's opacity.
std::uint32_t Composer::compose_columns(const PicturePlanes& picture, std::uint32_t group, RowGroup& rows,
                                       std::uint32_t first, std::uint32_t end, const ColourMatrix& matrix) {
    // The taps of all output rows lie one after another, so group 2 with 6 taps starts at entry 2
    // * 4 * 6 = 48.
    const std::size_t lanes = static_cast<std::size_t>(group) * group_rows;
    // The source columns these outputs read; a run's neighbours may read some
    // of them again, which gives the same sums.
    const auto columns = [&](const HorizontalTaps& f, bool ordered, std::uint32_t& low, std::uint32_t& high) {
        if (ordered) {
            low = f.lowest[first];
            high = f.highest[end - 1];
            return;
        }
        // Without sorted indices an inner output column may reach further than the run's ends, so
        // the whole run is searched.
        low = *std::min_element(f.lowest.begin() + first, f.lowest.begin() + end);
        high = *std::max_element(f.highest.begin() + first, f.highest.begin() + end);
    };
    // With an identity filter each output column reads the source column of the same number, so
    // the run's own bounds serve.
    std::uint32_t low = first, high = end - 1;
    if (!luma_horizontal_.identity) columns(luma_horizontal_, luma_ordered_, low, high);
    const std::size_t ct = lanes * colour_vertical_.taps;
    // high is inclusive, hence the + 1. The sums are written at the column's absolute place, four
    // floats each, because the horizontal taps index from source column 0 and not from low.
    kernels_->vertical(picture.luma + low, picture.luma_stride, colour_vertical_.indices.data() + ct,
                       colour_vertical_.weights.data() + ct, colour_vertical_.taps, high - low + 1,
                       colour_sums_.data() + 4 * static_cast<std::size_t>(low));
    if (geometry_.chroma) {
        // Chroma has its own width and filter, so the luma bounds are worked out anew here.
        columns(chroma_horizontal_, chroma_ordered_, low, high);
        const std::size_t vt = lanes * chroma_vertical_.taps;
        const std::uint32_t* indices = chroma_vertical_.indices.data() + vt;
        const float* weights = chroma_vertical_.weights.data() + vt;
        kernels_->vertical(picture.cb + low, picture.chroma_stride, indices, weights, chroma_vertical_.taps,
                           high - low + 1, cb_sums_.data() + 4 * static_cast<std::size_t>(low));
        kernels_->vertical(picture.cr + low, picture.chroma_stride, indices, weights, chroma_vertical_.taps,
                           high - low + 1, cr_sums_.data() + 4 * static_cast<std::size_t>(low));
    }
    return kernels_->compose(rows, luma_horizontal_, chroma_horizontal_, matrix, first, end - first);
}

Status<> Composer::compose(const PicturePlanes& picture, Frame& frame) {
    TORVA_CHECK(check_picture(picture));
    // A zero size would also make the divisor of clear_share_ zero.
    if (frame.width == 0 || frame.height == 0) return fail("cannot draw at " + std::to_string(frame.width) + "x" + std::to_string(frame.height));

    const bool chroma = picture.layout != LayoutMonochrome;
    const Geometry geometry{picture.width,
                            picture.height,
                            chroma ? horizontal_shift(picture.layout) : 0,
                            chroma ? vertical_shift(picture.layout) : 0,
                            chroma,
                            frame.width,
                            frame.height};
    // Strides are not part of the geometry: they go to the kernels with each call, so a changed
    // stride needs no rebuild.
    if (!built_ || !(geometry == geometry_)) build(geometry);

    const std::uint32_t out_width = frame.width;
    const std::size_t row_bytes = static_cast<std::size_t>(out_width) * 4;
    const std::size_t length = row_bytes * frame.height;
    // Old pixels need no clearing, since each column run below is either composed or set to zero.
    if (frame.pixels.size() != length) frame.pixels.resize(length);

    const auto width = static_cast<std::uint32_t>(picture.width);
    const ColourMatrix matrix = colour_matrix(picture);
    // Decided from the previous frame, so that opaque content pays nothing
    // for the search.
    skip_clear_ = clear_share_ >= skip_from_share;
    const auto blocks = static_cast<std::uint32_t>(clear_.size());
    std::uint64_t clear_pixels = 0;
    for (std::uint32_t group = 0; group < alpha_vertical_.groups; ++group) {
        const std::uint32_t y = group * group_rows;
        const std::size_t at = static_cast<std::size_t>(group) * group_rows * alpha_vertical_.taps;
        // Opacity is summed over the full source width once per group, so all runs of the group
        // can share it.
        kernels_->vertical(picture.luma, picture.luma_stride, alpha_vertical_.indices.data() + at,
                           alpha_vertical_.weights.data() + at, alpha_vertical_.taps, width, alpha_sums_.data());
        // The last group may be short: at height 10 the group at y = 8 has 2 rows, and only those
        // are written to the frame.
        RowGroup rows{colour_sums_.data(),
                      alpha_sums_.data(),
                      false,
                      chroma ? cb_sums_.data() : nullptr,
                      chroma ? cr_sums_.data() : nullptr,
                      std::min(group_rows, frame.height - y),
                      frame.pixels.data() + y * row_bytes,
                      row_bytes};
        if (!skip_clear_) {
            // The opacity's horizontal pass runs inside the pixels' pass.
            clear_pixels += compose_columns(picture, group, rows, 0, out_width, matrix);
            continue;
        }
        // With an identity filter the sums are already at target width, and rows.alpha keeps
        // pointing at them.
        if (!luma_horizontal_.identity) {
            kernels_->horizontal(alpha_sums_.data(), luma_horizontal_, 0, out_width, alpha_out_.data());
            rows.alpha = alpha_out_.data();
            rows.alpha_filtered = true;
        }
        find_clear_blocks(rows.alpha, matrix.offset);
        // Joins neighbouring blocks of the same kind into one run. Blocks 2 to 4 at width 18 give
        // columns 8 up to min(18, 20) = 18.
        for (std::uint32_t b = 0; b < blocks;) {
            const std::uint32_t run = b;
            const bool clear = clear_[b] != 0;
            while (b < blocks && (clear_[b] != 0) == clear) ++b;
            const std::uint32_t first = run * block_columns;
            const std::uint32_t end = std::min(out_width, b * block_columns);
            if (!clear) {
                clear_pixels += compose_columns(picture, group, rows, first, end, matrix);
                continue;
            }
            // A clear run adds its whole area, while compose_columns counts single clear pixels in
            // the other runs, so the share means the same on both paths.
            clear_pixels += static_cast<std::uint64_t>(end - first) * rows.rows;
            for (std::uint32_t lane = 0; lane < rows.rows; ++lane) {
                std::memset(rows.out + lane * row_bytes + 4 * static_cast<std::size_t>(first), 0,
                            4 * static_cast<std::size_t>(end - first));
            }
        }
    }
    // For a 100 x 50 frame, 625 clear pixels give 0.125, just enough for the next frame to skip.
    clear_share_ = static_cast<double>(clear_pixels) / (static_cast<double>(out_width) * frame.height);
    return done();
}

}  // namespace torva::media
