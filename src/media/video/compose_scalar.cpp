// The reference kernels: each lane written out as the plain formula.
#include <algorithm>
#include <cstring>

#include "media/video/compose_kernels.h"

namespace torva::media {

namespace {

// A multiplication by the reciprocal stands in for a division by 255. The SSE2 table writes the
// same literal, and the two must stay equal for the bytes to agree.
constexpr float inverse_255 = 0.003921569f;

float clamp_level(float v) { return std::min(std::max(v, 0.0f), 255.0f); }

// Clamping after the half is added keeps the cast in range: 255 + 0.5 = 255.5 truncates to 255,
// and a negative level becomes 0 instead of an invalid unsigned conversion.
std::uint32_t round_level(float v) { return static_cast<std::uint32_t>(clamp_level(v + 0.5f)); }

void vertical_pass(const std::uint8_t* plane, std::ptrdiff_t stride, const std::uint32_t* indices,
                   const float* weights, std::uint32_t taps, std::uint32_t width, float* out) {
    // Each lane fills every fourth float of `out`, so the buffer is complete only after all four
    // lanes have run and must hold 4 * width floats.
    for (std::uint32_t lane = 0; lane < group_rows; ++lane) {
        const std::uint32_t* lane_indices = indices + lane * taps;
        const float* lane_weights = weights + lane * taps;
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto tap = [&](std::uint32_t k) {
                // The row offset is a signed product, so a plane stored bottom-up with a negative
                // stride is addressed correctly.
                return lane_weights[k] * static_cast<float>(plane[static_cast<std::ptrdiff_t>(lane_indices[k]) * stride + x]);
            };
            float sum = tap(0);
            for (std::uint32_t k = 1; k < taps; ++k) sum += tap(k);
            out[4 * static_cast<std::size_t>(x) + lane] = sum;
        }
    }
}

// One destination of one lane; `in` is transposed, so source index j of
// this lane is in[4j].
float filter_one(const float* in, const HorizontalTaps& f, std::uint32_t i) {
    // With 3 taps, destination 5 has its taps at 15, 16 and 17. The caller has already moved `in`
    // forward by the lane.
    const std::size_t at = static_cast<std::size_t>(i) * f.taps;
    const std::uint32_t* indices = f.indices.data() + at;
    const float* weights = f.weights.data() + at;
    if (f.taps == 1) return in[4 * static_cast<std::size_t>(indices[0])];
    if (f.taps == 2) {
        return weights[1] * in[4 * static_cast<std::size_t>(indices[1])] +
               weights[0] * in[4 * static_cast<std::size_t>(indices[0])];
    }
    float sum = weights[0] * in[4 * static_cast<std::size_t>(indices[0])];
    for (std::uint32_t k = 1; k < f.taps; ++k) sum += weights[k] * in[4 * static_cast<std::size_t>(indices[k])];
    return sum;
}

void horizontal_pass(const float* in, const HorizontalTaps& filter, std::uint32_t first, std::uint32_t count,
                     float* out) {
    for (std::uint32_t i = first; i < first + count; ++i) {
        for (std::uint32_t lane = 0; lane < group_rows; ++lane) {
            // The position in `out` is absolute: first = 10 starts writing at out[40], not at
            // out[0].
            out[4 * static_cast<std::size_t>(i) + lane] = filter_one(in + lane, filter, i);
        }
    }
}

std::uint32_t compose_pixels(const RowGroup& g, const HorizontalTaps& luma, const HorizontalTaps& chroma,
                             const ColourMatrix& matrix, std::uint32_t first, std::uint32_t count) {
    std::uint32_t clear = 0;
    for (std::uint32_t lane = 0; lane < g.rows; ++lane) {
        std::uint8_t* row = g.out + lane * g.stride;
        for (std::uint32_t i = first; i < first + count; ++i) {
            const std::size_t at = 4 * static_cast<std::size_t>(i) + lane;
            // Under the identity, source column i is output pixel i, so the vertical sums are used
            // as they are.
            const float y = luma.identity ? g.luma[at] : filter_one(g.luma + lane, luma, i);
            const float a = luma.identity || g.alpha_filtered ? g.alpha[at] : filter_one(g.alpha + lane, luma, i);
            // 128 makes the chroma difference zero, which leaves R, G and B equal.
            const float u = g.cb ? filter_one(g.cb + lane, chroma, i) : 128.0f;
            const float v = g.cr ? filter_one(g.cr + lane, chroma, i) : 128.0f;
            // The test is on the level before scaling. In limited range an opacity luma of 16.2
            // scales to 0.23 and is stored as 0, yet it is not counted.
            clear += a <= matrix.offset;
            const std::uint32_t pixel = convert_pixel(y, a, u, v, matrix);
            // Splitting by shifts fixes the memory order as B, G, R, A whatever the byte order of
            // the machine.
            const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8),
                                           static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 24)};
            std::memcpy(row + 4 * static_cast<std::size_t>(i), bytes, 4);
        }
    }
    return clear;
}

}  // namespace

// Gives colour premultiplied by opacity. In BT.709 limited range, luma 235, alpha 126 and neutral
// chroma give opacity 110 * 1.1643835 = 128.08, a = 0.502 and colour 255, so all four bytes are
// 128.
std::uint32_t convert_pixel(float luma, float alpha, float cb, float cr, const ColourMatrix& m) {
    const float opacity = clamp_level((alpha - m.offset) * m.luma_scale);
    const float a = opacity * inverse_255;
    const float y = (luma - m.offset) * m.luma_scale;
    const float u = cb - 128.0f;
    const float v = cr - 128.0f;
    // The channels are clamped before the opacity is applied. Otherwise an overshoot to 280 at
    // half opacity would give 140, a colour brighter than its own alpha of 128 allows.
    const float r = clamp_level(y + m.cr_to_r * v);
    const float g = clamp_level(y - m.cb_to_g * u - m.cr_to_g * v);
    const float b = clamp_level(y + m.cb_to_b * u);
    return round_level(opacity) << 24 | round_level(r * a) << 16 | round_level(g * a) << 8 | round_level(b * a);
}

const ComposeKernels& scalar_kernels() noexcept {
    static constexpr ComposeKernels table{vertical_pass, horizontal_pass, compose_pixels};
    return table;
}

}  // namespace torva::media
