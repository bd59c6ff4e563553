#include <algorithm>
#include <cstring>

#include "media/video/compose_kernels.h"

namespace torva::media {

namespace {

constexpr float inverse_255 = 0.003921569f;

float clamp_level(float v) { return std::min(std::max(v, 0.0f), 255.0f); }

std::uint32_t round_level(float v) { return static_cast<std::uint32_t>(clamp_level(v + 0.5f)); }

}  // namespace

void vertical_pass_scalar(const std::uint8_t* plane, std::ptrdiff_t stride, const std::uint32_t* indices,
                          const float* weights, std::uint32_t taps, std::uint32_t width, float* out) {
    for (std::uint32_t x = 0; x < width; ++x) out[x] = 0.0f;
    for (std::uint32_t k = 0; k < taps; ++k) {
        const std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(indices[k]) * stride;
        const float w = weights[k];
        for (std::uint32_t x = 0; x < width; ++x) out[x] += w * static_cast<float>(row[x]);
    }
}

std::uint32_t convert_pixel(float luma, float alpha, float cb, float cr, const ColourMatrix& m) {
    const float opacity = clamp_level((alpha - m.offset) * m.luma_scale);
    const float a = opacity * inverse_255;
    const float y = (luma - m.offset) * m.luma_scale;
    const float u = cb - 128.0f;
    const float v = cr - 128.0f;
    const float r = clamp_level(y + m.cr_to_r * v);
    const float g = clamp_level(y - m.cb_to_g * u - m.cr_to_g * v);
    const float b = clamp_level(y + m.cb_to_b * u);
    return round_level(opacity) << 24 | round_level(r * a) << 16 | round_level(g * a) << 8 | round_level(b * a);
}

void convert_pixels_scalar(const float* luma, const float* alpha, const float* cb, const float* cr,
                           std::uint32_t count, const ColourMatrix& matrix, std::uint8_t* out) {
    for (std::uint32_t x = 0; x < count; ++x) {
        const std::uint32_t pixel = convert_pixel(luma[x], alpha[x], cb[x], cr[x], matrix);
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8),
                                       static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 24)};
        std::memcpy(out + 4 * static_cast<std::size_t>(x), bytes, 4);
    }
}

void horizontal_pass(const float* in, const ResampleFilter& filter, std::uint32_t destination, float* out) {
    const std::uint32_t taps = filter.taps;
    const std::uint32_t* indices = filter.indices.data();
    const float* weights = filter.weights.data();
    if (taps == 1) {
        for (std::uint32_t i = 0; i < destination; ++i) out[i] = in[indices[i]];
        return;
    }
    if (taps == 2) {
        for (std::uint32_t i = 0; i < destination; ++i) {
            out[i] = weights[2 * i + 1] * in[indices[2 * i + 1]] + weights[2 * i] * in[indices[2 * i]];
        }
        return;
    }
    for (std::uint32_t i = 0; i < destination; ++i) {
        float sum = 0.0f;
        for (std::uint32_t k = 0; k < taps; ++k) sum += weights[i * taps + k] * in[indices[i * taps + k]];
        out[i] = sum;
    }
}

LaneTaps lane_taps(const ResampleFilter& filter, std::uint32_t destination) {
    LaneTaps lanes;
    lanes.taps = filter.taps;
    lanes.blocks = destination / 4;
    lanes.indices.resize(static_cast<std::size_t>(lanes.blocks) * lanes.taps * 4);
    lanes.weights.resize(lanes.indices.size());
    for (std::uint32_t j = 0; j < lanes.blocks; ++j) {
        for (std::uint32_t k = 0; k < lanes.taps; ++k) {
            for (std::uint32_t l = 0; l < 4; ++l) {
                const std::size_t from = static_cast<std::size_t>(4 * j + l) * lanes.taps + k;
                const std::size_t to = (static_cast<std::size_t>(j) * lanes.taps + k) * 4 + l;
                lanes.indices[to] = filter.indices[from];
                lanes.weights[to] = filter.weights[from];
            }
        }
    }
    return lanes;
}

void horizontal_pass_pair(const float* in_a, const float* in_b, const ResampleFilter& filter,
                          std::uint32_t destination, float* out_a, float* out_b) {
    const std::uint32_t taps = filter.taps;
    const std::uint32_t* indices = filter.indices.data();
    const float* weights = filter.weights.data();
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

}  // namespace torva::media
