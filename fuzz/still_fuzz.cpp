// decode_still on arbitrary bytes: every input ends in a frame of the asked
// size or a message, never a crash. The last two bytes (after IEND in a
// real file, where they change nothing) choose the target size so that
// scaling both ways is reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "media/still/still_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint32_t width = 1 + data[size - 2] % 64;
    const std::uint32_t height = 1 + data[size - 1] % 64;
    const auto still = torva::media::decode_still(torva::media::Bytes(data, size), width, height);
    if (still.ok() && (still->width != width || still->height != height ||
                       still->pixels.size() != std::size_t{width} * height * 4)) {
        std::abort();
    }
    if (still.ok()) {
        // Premultiplied: no colour byte above its alpha.
        for (std::size_t i = 0; i < still->pixels.size(); i += 4) {
            const std::uint8_t a = still->pixels[i + 3];
            if (still->pixels[i] > a || still->pixels[i + 1] > a || still->pixels[i + 2] > a) std::abort();
        }
    }
    return 0;
}
