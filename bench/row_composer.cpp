// The composer as it stood before composition ran four rows at a time: one
// output row after another, the horizontal passes gathering their taps, the
// SSE2 conversion rounding exact halves to even. Kept only as the yardstick
// that the benchmarks pair the current composer against.
#include "row_composer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <emmintrin.h>

namespace torva::bench {

using namespace torva::media;

namespace {

// Turns a picture whose luma plane holds colour in its upper half and opacity in its lower half
// into premultiplied 8-bit pixels of the frame's size. compose() checks its input and calls
// build() when the geometry has changed. It then makes each output row in three steps: a vertical
// blend of source rows into float rows, a horizontal resample of those rows, and a colour
// conversion into the frame. The filters and float rows are members, overwritten for each output
// row, so one composer can't serve two calls at once. The vector loops leave up to three columns
// over, which scalar code finishes.
int horizontal_shift(int layout) { return layout == Layout420 || layout == Layout422 ? 1 : 0; }
// Only 4:2:0 drops chroma rows, so 4:2:2 has a horizontal shift of 1 and a vertical shift of 0.
// Any other layout gets 0 for both.
int vertical_shift(int layout) { return layout == Layout420 ? 1 : 0; }

// Covers whole blocks of four destinations only. With destination 10 there are 2 blocks, and
// destinations 8 and 9 must be computed from the filter itself.
LaneTaps lane_taps(const ResampleFilter& filter, std::uint32_t destination) {
    LaneTaps lanes;
    lanes.taps = filter.taps;
    lanes.blocks = destination / 4;
    lanes.indices.resize(static_cast<std::size_t>(lanes.blocks) * lanes.taps * 4);
    lanes.weights.resize(lanes.indices.size());
    for (std::uint32_t j = 0; j < lanes.blocks; ++j) {
        for (std::uint32_t k = 0; k < lanes.taps; ++k) {
            for (std::uint32_t l = 0; l < 4; ++l) {
                // The filter stores all taps of one destination together, while the lanes store
                // one tap of four destinations together. With 2 taps, block 1, tap 1 and lane 2
                // mean destination 6, so entry 6 * 2 + 1 = 13 moves to (1 * 2 + 1) * 4 + 2 = 14.
                const std::size_t from = static_cast<std::size_t>(4 * j + l) * lanes.taps + k;
                const std::size_t to = (static_cast<std::size_t>(j) * lanes.taps + k) * 4 + l;
                lanes.indices[to] = filter.indices[from];
                lanes.weights[to] = filter.weights[from];
            }
        }
    }
    return lanes;
}

// Resamples two rows of equal width in one walk over the filter, so each index and weight is
// looked up once for both. The outputs must hold destination values and must not overlap the
// inputs, which are read at arbitrary columns.
void horizontal_pass_pair(const float* in_a, const float* in_b, const ResampleFilter& filter,
                          std::uint32_t destination, float* out_a, float* out_b) {
    const std::uint32_t taps = filter.taps;
    const std::uint32_t* indices = filter.indices.data();
    const float* weights = filter.weights.data();
    // With one tap the weight is ignored and the source value is copied.
    if (taps == 1) {
        for (std::uint32_t i = 0; i < destination; ++i) {
            out_a[i] = in_a[indices[i]];
            out_b[i] = in_b[indices[i]];
        }
        return;
    }
    if (taps == 2) {
        for (std::uint32_t i = 0; i < destination; ++i) {
            const std::uint32_t i0 = indices[2 * i], i1 = indices[2 * i + 1];
            const float w0 = weights[2 * i], w1 = weights[2 * i + 1];
            out_a[i] = w1 * in_a[i1] + w0 * in_a[i0];
            out_b[i] = w1 * in_b[i1] + w0 * in_b[i0];
        }
        return;
    }
    for (std::uint32_t i = 0; i < destination; ++i) {
        float a = 0.0f, b = 0.0f;
        for (std::uint32_t k = 0; k < taps; ++k) {
            const std::uint32_t index = indices[i * taps + k];
            const float w = weights[i * taps + k];
            a += w * in_a[index];
            b += w * in_b[index];
        }
        out_a[i] = a;
        out_b[i] = b;
    }
}

// Reads exactly four bytes, so it can be used right up to the end of a row. The memcpy allows any
// alignment, and interleaving with zero twice widens each byte to 16 and then 32 bits without sign
// extension: 200 stays 200.
__m128 widen4(const std::uint8_t* p) {
    std::int32_t packed;
    std::memcpy(&packed, p, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
}

__m128 clamp_levels(__m128 v) { return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f)); }


// Blends the rows named by indices into one float row of width columns. The results are neither
// rounded nor clamped here, so that precision lasts until the pixels are converted. The three
// loops share x, each taking over where the wider one stopped: a width of 23 runs as 16, 4 and 3
// columns.
void vertical_pass_sse2(const std::uint8_t* plane, std::ptrdiff_t stride, const std::uint32_t* indices,
                        const float* weights, std::uint32_t taps, std::uint32_t width, float* out) {
    const __m128i zero = _mm_setzero_si128();
    std::uint32_t x = 0;
    // Sixteen columns per load, still summed four at a time in tap order.
    for (; x + 16 <= width; x += 16) {
        __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), s2 = _mm_setzero_ps(), s3 = _mm_setzero_ps();
        for (std::uint32_t k = 0; k < taps; ++k) {
            // The row number is made signed and pointer-sized before the multiplication, so a
            // negative stride steps backwards through memory as intended.
            const std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(indices[k]) * stride + x;
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
            const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
            const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
            const __m128 w = _mm_set1_ps(weights[k]);
            // The bytes widen in order, low halves first, so s0 to s3 hold columns x to x + 3, x +
            // 4 to x + 7 and so on. The stores below rely on that order.
            s0 = _mm_add_ps(s0, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero))));
            s1 = _mm_add_ps(s1, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero))));
            s2 = _mm_add_ps(s2, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero))));
            s3 = _mm_add_ps(s3, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero))));
        }
        _mm_storeu_ps(out + x, s0);
        _mm_storeu_ps(out + x + 4, s1);
        _mm_storeu_ps(out + x + 8, s2);
        _mm_storeu_ps(out + x + 12, s3);
    }
    for (; x + 4 <= width; x += 4) {
        __m128 sum = _mm_setzero_ps();
        for (std::uint32_t k = 0; k < taps; ++k) {
            const std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(indices[k]) * stride + x;
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weights[k]), widen4(row)));
        }
        _mm_storeu_ps(out + x, sum);
    }
    for (; x < width; ++x) {
        float sum = 0.0f;
        for (std::uint32_t k = 0; k < taps; ++k) {
            sum += weights[k] * static_cast<float>(plane[static_cast<std::ptrdiff_t>(indices[k]) * stride + x]);
        }
        out[x] = sum;
    }
}

// Converts count pixels from float levels to premultiplied ones, four at a time. All four input
// rows must hold count values, and out must have room for 4 * count bytes.
void convert_pixels_sse2(const float* luma, const float* alpha, const float* cb, const float* cr,
                         std::uint32_t count, const ColourMatrix& m, std::uint8_t* out) {
    const __m128 offset = _mm_set1_ps(m.offset);
    const __m128 scale = _mm_set1_ps(m.luma_scale);
    const __m128 inverse_255 = _mm_set1_ps(0.003921569f);
    const __m128 half = _mm_set1_ps(128.0f);
    const __m128 cr_to_r = _mm_set1_ps(m.cr_to_r);
    const __m128 cb_to_g = _mm_set1_ps(m.cb_to_g);
    const __m128 cr_to_g = _mm_set1_ps(m.cr_to_g);
    const __m128 cb_to_b = _mm_set1_ps(m.cb_to_b);
    std::uint32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        // Opacity is stored as luma, so it goes through the same offset and scale. With an offset
        // of 16 and a scale of 255 / 219, a stored 235 gives 219 * 255 / 219 = 255, fully opaque.
        const __m128 opacity = clamp_levels(_mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(alpha + x), offset), scale));
        const __m128 a = _mm_mul_ps(opacity, inverse_255);
        const __m128 y = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(luma + x), offset), scale);
        // Chroma is centred on 128, so a level of 128 contributes nothing and leaves red, green
        // and blue all equal to y.
        const __m128 u = _mm_sub_ps(_mm_loadu_ps(cb + x), half);
        const __m128 v = _mm_sub_ps(_mm_loadu_ps(cr + x), half);
        // The colour is clamped before it is multiplied by the opacity. Otherwise a red of 300 at
        // opacity 128 would come to about 151, more than its alpha, which premultiplied colour
        // must not exceed; clamped to 255 first, it comes to 128.
        const __m128 r = clamp_levels(_mm_add_ps(y, _mm_mul_ps(cr_to_r, v)));
        const __m128 g = clamp_levels(_mm_sub_ps(_mm_sub_ps(y, _mm_mul_ps(cb_to_g, u)), _mm_mul_ps(cr_to_g, v)));
        const __m128 b = clamp_levels(_mm_add_ps(y, _mm_mul_ps(cb_to_b, u)));
        // Each channel has to lie within 0 to 255 here, because the shifts below pack them without
        // masking and a larger value would spill into the next channel.
        const __m128i ib = _mm_cvtps_epi32(clamp_levels(_mm_mul_ps(b, a)));
        const __m128i ig = _mm_cvtps_epi32(clamp_levels(_mm_mul_ps(g, a)));
        const __m128i ir = _mm_cvtps_epi32(clamp_levels(_mm_mul_ps(r, a)));
        const __m128i ia = _mm_cvtps_epi32(opacity);
        // Blue lands in the lowest byte and alpha in the highest. Blue 16, green 32, red 48 and
        // alpha 255 make 0xFF302010, which little-endian memory holds as B, G, R, A.
        const __m128i pixels = _mm_or_si128(_mm_or_si128(ib, _mm_slli_epi32(ig, 8)),
                                            _mm_or_si128(_mm_slli_epi32(ir, 16), _mm_slli_epi32(ia, 24)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * static_cast<std::size_t>(x)), pixels);
    }
    // The last up to three pixels go through convert_pixel, whose packed word is copied bytewise
    // because out need not be aligned.
    if (x < count) for (; x < count; ++x) { const std::uint32_t p = convert_pixel(luma[x], alpha[x], cb[x], cr[x], m); std::memcpy(out + 4 * static_cast<std::size_t>(x), &p, 4); };
}

// SSE2 has no gather instruction, so the four values are loaded one by one. _mm_setr_ps puts the
// first index in the lowest lane, matching the lane order of LaneTaps.
__m128 gather4(const float* in, const std::uint32_t* indices) {
    return _mm_setr_ps(in[indices[0]], in[indices[1]], in[indices[2]], in[indices[3]]);
}

// The lanes must have been built by lane_taps from this same filter and destination: whole blocks
// read the lanes, the remainder reads the filter.
void horizontal_pass_pair_sse2(const float* in_a, const float* in_b, const ResampleFilter& filter,
                               const LaneTaps& lanes, std::uint32_t destination, float* out_a, float* out_b) {
    const std::uint32_t taps = lanes.taps;
    // One tap is a copy: nothing for vectors to do.
    if (taps <= 1) {
        horizontal_pass_pair(in_a, in_b, filter, destination, out_a, out_b);
        return;
    }
    for (std::uint32_t j = 0; j < lanes.blocks; ++j) {
        // Each block takes taps * 4 entries, so with 2 taps block 3 starts at entry 24. Its first
        // four entries belong to tap 0 and the next four to tap 1.
        const std::uint32_t* indices = lanes.indices.data() + static_cast<std::size_t>(j) * taps * 4;
        const float* weights = lanes.weights.data() + static_cast<std::size_t>(j) * taps * 4;
        __m128 a, b;
        if (taps == 2) {
            const __m128 w0 = _mm_loadu_ps(weights);
            const __m128 w1 = _mm_loadu_ps(weights + 4);
            a = _mm_add_ps(_mm_mul_ps(w1, gather4(in_a, indices + 4)), _mm_mul_ps(w0, gather4(in_a, indices)));
            b = _mm_add_ps(_mm_mul_ps(w1, gather4(in_b, indices + 4)), _mm_mul_ps(w0, gather4(in_b, indices)));
        } else {
            // The products are added in tap order, as in the scalar remainder below. Float
            // addition depends on order, so changing one of them alone could make the last columns
            // differ slightly from the rest.
            a = _mm_setzero_ps();
            b = _mm_setzero_ps();
            for (std::uint32_t k = 0; k < taps; ++k) {
                const __m128 w = _mm_loadu_ps(weights + 4 * k);
                a = _mm_add_ps(a, _mm_mul_ps(w, gather4(in_a, indices + 4 * k)));
                b = _mm_add_ps(b, _mm_mul_ps(w, gather4(in_b, indices + 4 * k)));
            }
        }
        _mm_storeu_ps(out_a + 4 * j, a);
        _mm_storeu_ps(out_b + 4 * j, b);
    }
    const std::uint32_t done_up_to = lanes.blocks * 4;
    if (done_up_to >= destination) return;
    // The last up to three destinations with the reference's formula.
    for (std::uint32_t i = done_up_to; i < destination; ++i) {
        float a = 0.0f, b = 0.0f;
        if (taps == 2) {
            const std::uint32_t i0 = filter.indices[2 * i], i1 = filter.indices[2 * i + 1];
            const float w0 = filter.weights[2 * i], w1 = filter.weights[2 * i + 1];
            a = w1 * in_a[i1] + w0 * in_a[i0];
            b = w1 * in_b[i1] + w0 * in_b[i0];
        } else {
            for (std::uint32_t k = 0; k < taps; ++k) {
                const std::uint32_t index = filter.indices[static_cast<std::size_t>(i) * taps + k];
                const float w = filter.weights[static_cast<std::size_t>(i) * taps + k];
                a += w * in_a[index];
                b += w * in_b[index];
            }
        }
        out_a[i] = a;
        out_b[i] = b;
    }
}

}  // namespace

// Prepares everything that depends on sizes and layout alone, so that compose() can reuse it for
// every picture of the same geometry.
void RowComposer::build(const Geometry& g) {
    const auto w = static_cast<std::uint32_t>(g.width);
    const auto h = static_cast<std::uint32_t>(g.height);
    const std::uint32_t half = h / 2;
    luma_horizontal_ = make_resample_filter(w, g.target_width);
    colour_vertical_ = make_resample_filter(half, g.target_height);
    // Colour and alpha both read the luma plane, and the start row h - half sets them apart. Both
    // halves have equal length: a height of 512 gives 256 rows from row 256, and a height of 5
    // gives 2 rows from row 3, leaving the middle row out.
    alpha_vertical_ = make_resample_filter(half, g.target_height, h - half);
    luma_lanes_ = lane_taps(luma_horizontal_, g.target_width);
    colour_row_.assign(w, 0.0f);
    alpha_row_.assign(w, 0.0f);
    luma_out_.assign(g.target_width, 0.0f);
    alpha_out_.assign(g.target_width, 0.0f);
    // Without chroma every pixel is grey: both chroma rows stay at the
    // middle level.
    cb_out_.assign(g.target_width, 128.0f);
    cr_out_.assign(g.target_width, 128.0f);
    if (g.chroma) {
        // Rounds up, since an odd luma width still has a chroma sample for its last column: 257
        // columns at shift 1 give 129.
        const std::uint32_t chroma_width = (w + static_cast<std::uint32_t>(g.shift_x)) >> g.shift_x;
        const std::uint32_t chroma_height = (h + static_cast<std::uint32_t>(g.shift_y)) >> g.shift_y;
        // Chroma is needed for the colour half only, so the filter stops before the rows that lie
        // beside the alpha: 256 colour rows at shift 1 leave 128. The clamp keeps at least one row
        // and never more than the plane has.
        const std::uint32_t colour_rows =
            std::clamp((half + static_cast<std::uint32_t>(g.shift_y)) >> g.shift_y, 1u, chroma_height);
        chroma_horizontal_ = make_resample_filter(chroma_width, g.target_width);
        chroma_vertical_ = make_resample_filter(colour_rows, g.target_height);
        chroma_lanes_ = lane_taps(chroma_horizontal_, g.target_width);
        cb_row_.assign(chroma_width, 0.0f);
        cr_row_.assign(chroma_width, 0.0f);
    }
    geometry_ = g;
    built_ = true;
}

bool RowComposer::compose(const PicturePlanes& picture, Frame& frame) {
    if (!check_picture(picture)) return false;
    // The caller sets the frame's width and height as the wanted size; only its pixel buffer is
    // resized here.
    if (frame.width == 0 || frame.height == 0) return false;

    const bool chroma = picture.layout != LayoutMonochrome;
    const Geometry geometry{picture.width,
                            picture.height,
                            chroma ? horizontal_shift(picture.layout) : 0,
                            chroma ? vertical_shift(picture.layout) : 0,
                            chroma,
                            frame.width,
                            frame.height};
    // The chroma flag is part of the comparison, so a switch to a monochrome picture rebuilds and
    // resets the chroma output rows to 128. Without that, the previous picture's last chroma row
    // would tint it.
    if (!built_ || !(geometry == geometry_)) build(geometry);

    const std::uint32_t out_width = frame.width;
    const std::size_t row_bytes = static_cast<std::size_t>(out_width) * 4;
    const std::size_t length = row_bytes * frame.height;
    if (frame.pixels.size() != length) frame.pixels.resize(length);

    const auto width = static_cast<std::uint32_t>(picture.width);
    const std::uint32_t chroma_width = chroma ? static_cast<std::uint32_t>(cb_row_.size()) : 0;
    const bool luma_identity = luma_horizontal_.identity;
    // Taken anew for each picture, since the matrix isn't part of the geometry that build()
    // depends on.
    const ColourMatrix matrix = colour_matrix(picture);
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        // The vertical filters keep their taps row after row, so with 2 taps output row 3 starts
        // at entry 6.
        const std::size_t ct = static_cast<std::size_t>(y) * colour_vertical_.taps;
        vertical_pass_sse2(picture.luma, picture.luma_stride, colour_vertical_.indices.data() + ct,
                  colour_vertical_.weights.data() + ct, colour_vertical_.taps, width, colour_row_.data());
        const std::size_t at = static_cast<std::size_t>(y) * alpha_vertical_.taps;
        vertical_pass_sse2(picture.luma, picture.luma_stride, alpha_vertical_.indices.data() + at,
                  alpha_vertical_.weights.data() + at, alpha_vertical_.taps, width, alpha_row_.data());
        if (chroma) {
            const std::size_t vt = static_cast<std::size_t>(y) * chroma_vertical_.taps;
            const std::uint32_t* indices = chroma_vertical_.indices.data() + vt;
            const float* weights = chroma_vertical_.weights.data() + vt;
            vertical_pass_sse2(picture.cb, picture.chroma_stride, indices, weights, chroma_vertical_.taps, chroma_width, cb_row_.data());
            vertical_pass_sse2(picture.cr, picture.chroma_stride, indices, weights, chroma_vertical_.taps, chroma_width, cr_row_.data());
                            // Runs even when luma needs no horizontal pass, because subsampled
                            // chroma is narrower than the output.
                            horizontal_pass_pair_sse2(cb_row_.data(), cr_row_.data(), chroma_horizontal_, chroma_lanes_, out_width,
                                          cb_out_.data(), cr_out_.data());
        }
        const float* luma = colour_row_.data();
        const float* alpha = alpha_row_.data();
        // When the horizontal filter is an identity, the blended rows already are the output rows,
        // and the conversion reads them directly.
        if (!luma_identity) {
                            horizontal_pass_pair_sse2(colour_row_.data(), alpha_row_.data(), luma_horizontal_, luma_lanes_, out_width,
                                          luma_out_.data(), alpha_out_.data());
            luma = luma_out_.data();
            alpha = alpha_out_.data();
        }
        convert_pixels_sse2(luma, alpha, cb_out_.data(), cr_out_.data(), out_width, matrix,
                 frame.pixels.data() + y * row_bytes);
    }
    return true;
}

}  // namespace torva::bench
