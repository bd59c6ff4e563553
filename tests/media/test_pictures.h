// Stacked pictures made by hand for composition tests: owned planes with
// chosen strides, filled by a function or at random.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "media/video/picture_planes.h"

namespace torva::media::testing {

struct OwnedPicture {
    std::vector<std::uint8_t> luma, cb, cr;
    PicturePlanes planes;

    // A picture of width x height (the whole stacked height) in `layout`,
    // each row `padding` bytes longer than it needs.
    OwnedPicture(std::int64_t width, std::int64_t height, int layout, std::int64_t padding = 0) {
        planes.width = width;
        planes.height = height;
        planes.layout = layout;
        planes.luma_stride = width + padding;
        luma.assign(static_cast<std::size_t>(planes.luma_stride * height), 0);
        planes.luma = luma.data();
        if (layout != LayoutMonochrome) {
            const int sx = layout == Layout444 ? 0 : 1;
            const int sy = layout == Layout420 ? 1 : 0;
            const std::int64_t cw = (width + sx) >> sx;
            const std::int64_t ch = (height + sy) >> sy;
            planes.chroma_stride = cw + padding;
            cb.assign(static_cast<std::size_t>(planes.chroma_stride * ch), 128);
            cr.assign(static_cast<std::size_t>(planes.chroma_stride * ch), 128);
            planes.cb = cb.data();
            planes.cr = cr.data();
        }
    }
    OwnedPicture(const OwnedPicture&) = delete;

    std::uint8_t& y(std::int64_t x, std::int64_t row) { return luma[static_cast<std::size_t>(row * planes.luma_stride + x)]; }

    void randomise(std::mt19937& random) {
        std::uniform_int_distribution<int> byte(0, 255);
        for (auto* plane : {&luma, &cb, &cr}) {
            for (auto& b : *plane) b = static_cast<std::uint8_t>(byte(random));
        }
    }
};

// The pixel at (x, y) of a BGRA frame as the value A<<24 | R<<16 | G<<8 | B.
inline std::uint32_t pixel_at(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t x,
                              std::uint32_t y) {
    const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace torva::media::testing
