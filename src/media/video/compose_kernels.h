// The inner loops of composition, as one table of kernels per instruction
// set, in the manner of dav1d: the plain table is the reference, and every
// other table must give the same bytes, bit for bit, because each of its
// lanes performs the same float operations in the same order.
//
// Composition runs four output rows at a time. The vertical pass writes its
// column sums transposed (the four rows' values of one source column side by
// side), so that the horizontal passes read each tap as one contiguous
// four-float window instead of gathering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/video/colour_matrix.h"
#include "media/video/resample_filter.h"

namespace torva::media {

// Output rows composed together.
inline constexpr std::uint32_t group_rows = 4;

// A vertical filter regrouped by four output rows: the taps of group g, lane
// l start at (g * 4 + l) * taps. Lanes past the last output row repeat its
// taps, so that every group has four full lanes.
struct VerticalTaps {
    std::vector<std::uint32_t> indices;
    std::vector<float> weights;
    std::uint32_t taps = 0;
    std::uint32_t groups = 0;
};
VerticalTaps vertical_taps(const ResampleFilter& filter, std::uint32_t destination);

// A horizontal filter with each weight also given four times over, ready to
// multiply four rows at once; per destination the lowest and highest source
// index any of its taps reads.
struct HorizontalTaps {
    std::vector<std::uint32_t> indices;  // destination-major, `taps` per destination
    std::vector<float> weights;
    std::vector<float> broadcast;  // weights[i] at [4i, 4i + 4)
    std::vector<std::uint32_t> lowest, highest;
    std::uint32_t taps = 0;
    bool identity = false;
};
HorizontalTaps horizontal_taps(const ResampleFilter& filter, std::uint32_t destination);

// For each source column x in [0, width) and lane l in [0, 4):
// out[4x + l] = sum over k of weights[l * taps + k] * plane[indices[l * taps + k] * stride + x]:
// the first tap's product, then each further product added in order (the
// same bits as adding to 0 first: no product is negative). taps >= 1.
using VerticalPass = void (*)(const std::uint8_t* plane, std::ptrdiff_t stride, const std::uint32_t* indices,
                              const float* weights, std::uint32_t taps, std::uint32_t width, float* out);

// For each destination i in [first, first + count) and lane l: out[4i + l] is
// the filter's sum over in[4 * index + l] (one tap copies, two taps are
// w1 * in1 + w0 * in0, more taps are summed in order from the first).
using HorizontalPass = void (*)(const float* in, const HorizontalTaps& filter, std::uint32_t first, std::uint32_t count,
                                float* out);

// One group of output rows at the point where only the horizontal passes and
// the conversion are left.
struct RowGroup {
    const float* luma;    // colour luma column sums, source width, transposed
    const float* alpha;   // opacity luma, transposed: column sums at source width,
    bool alpha_filtered;  // or (when this is set) already at target width
    const float* cb;      // chroma column sums, chroma width, transposed; both
    const float* cr;      // null for a monochrome picture (chroma is 128)
    std::uint32_t rows;   // 1 to 4 of the lanes are stored
    std::uint8_t* out;    // the group's first output row
    std::size_t stride;   // bytes from one output row to the next
};

// The horizontal passes fused with the pixel conversion, for the pixels
// [first, first + count) of each stored row. Gives how many of those pixels
// are clear (opacity luma at or below black).
using ComposePixels = std::uint32_t (*)(const RowGroup& group, const HorizontalTaps& luma, const HorizontalTaps& chroma,
                                        const ColourMatrix& matrix, std::uint32_t first, std::uint32_t count);

struct ComposeKernels {
    VerticalPass vertical;
    HorizontalPass horizontal;
    ComposePixels compose;
};

const ComposeKernels& scalar_kernels() noexcept;
// Null where the build does not target SSE2 (it always does on x86-64).
const ComposeKernels* sse2_kernels() noexcept;

// The reference's formula for one pixel, as the 32-bit value
// A<<24 | R<<16 | G<<8 | B.
std::uint32_t convert_pixel(float luma, float alpha, float cb, float cr, const ColourMatrix& matrix);

}  // namespace torva::media
