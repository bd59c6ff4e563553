// A picture ready for the window: what clip composition and stills both make.
#pragma once

#include <cstdint>
#include <vector>

namespace torva::media {

// Premultiplied BGRA: rows top to bottom with no padding, each pixel the
// bytes B, G, R, A with the colour already multiplied by the opacity.
struct Frame {
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

}  // namespace torva::media
