// A decoded picture as composition sees it: the planes and the few facts of
// the sequence that decide how they are read. Decoupled from libdav1d's own
// record so that composition can be checked on pictures made by hand.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torva::media {

// libdav1d's layout codes.
enum PixelLayout : int { LayoutMonochrome = 0, Layout420 = 1, Layout422 = 2, Layout444 = 3 };

struct PicturePlanes {
    int bits_per_component = 8;
    int layout = Layout420;
    std::int64_t width = 0;
    std::int64_t height = 0;  // the whole stacked picture: colour above, opacity below
    const std::uint8_t* luma = nullptr;
    const std::uint8_t* cb = nullptr;
    const std::uint8_t* cr = nullptr;
    std::ptrdiff_t luma_stride = 0;
    std::ptrdiff_t chroma_stride = 0;

    bool has_sequence_header = false;
    int matrix_coefficients = 2;  // the AV1 code; 2 is unspecified
    bool full_range = false;
};

}  // namespace torva::media
