// The inner loops of composition, each as a plain reference and an SSE2
// version that must give the same results (the SSE2 pixel conversion rounds
// exact halves to even where the reference rounds them up).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/video/colour_matrix.h"
#include "media/video/resample_filter.h"

namespace torva::media {

// out[x] = sum over k of weights[k] * plane[indices[k] * stride + x], for x
// in [0, width), the taps summed in order.
using VerticalPass = void (*)(const std::uint8_t* plane, std::ptrdiff_t stride, const std::uint32_t* indices,
                              const float* weights, std::uint32_t taps, std::uint32_t width, float* out);

// Writes `count` premultiplied BGRA pixels from the colour luma, opacity
// luma and the two chroma rows, all already filtered to the output width.
using ConvertPixels = void (*)(const float* luma, const float* alpha, const float* cb, const float* cr,
                               std::uint32_t count, const ColourMatrix& matrix, std::uint8_t* out);

void vertical_pass_scalar(const std::uint8_t* plane, std::ptrdiff_t stride, const std::uint32_t* indices,
                          const float* weights, std::uint32_t taps, std::uint32_t width, float* out);
void convert_pixels_scalar(const float* luma, const float* alpha, const float* cb, const float* cr,
                           std::uint32_t count, const ColourMatrix& matrix, std::uint8_t* out);

// Present only where the compiler targets SSE2 (always on x86-64).
bool have_sse2_kernels() noexcept;
void vertical_pass_sse2(const std::uint8_t* plane, std::ptrdiff_t stride, const std::uint32_t* indices,
                        const float* weights, std::uint32_t taps, std::uint32_t width, float* out);
void convert_pixels_sse2(const float* luma, const float* alpha, const float* cb, const float* cr,
                         std::uint32_t count, const ColourMatrix& matrix, std::uint8_t* out);

// The horizontal pass is shared by both paths: `destination` outputs from
// the filter's taps over `in`.
void horizontal_pass(const float* in, const ResampleFilter& filter, std::uint32_t destination, float* out);
// The same pass over two rows that share a filter (colour and opacity luma,
// or the two chroma rows), reading each tap once; every output is computed
// exactly as horizontal_pass computes it.
void horizontal_pass_pair(const float* in_a, const float* in_b, const ResampleFilter& filter,
                          std::uint32_t destination, float* out_a, float* out_b);

// A filter's taps regrouped for four destinations at a time: for block j
// (destinations 4j to 4j+3) and tap k, the four lanes' indices and weights
// sit side by side. Destinations past the last whole block are not here.
struct LaneTaps {
    std::vector<std::uint32_t> indices;
    std::vector<float> weights;
    std::uint32_t taps = 0;
    std::uint32_t blocks = 0;
};
LaneTaps lane_taps(const ResampleFilter& filter, std::uint32_t destination);

// horizontal_pass_pair four destinations at a time, each lane computed in
// the reference's order, so the results are the same bit for bit.
void horizontal_pass_pair_sse2(const float* in_a, const float* in_b, const ResampleFilter& filter,
                               const LaneTaps& lanes, std::uint32_t destination, float* out_a, float* out_b);

// The reference's per-pixel formula for one pixel, as the 32-bit value
// A<<24 | R<<16 | G<<8 | B; the SSE2 tail uses it too.
std::uint32_t convert_pixel(float luma, float alpha, float cb, float cr, const ColourMatrix& matrix);

}  // namespace torva::media
