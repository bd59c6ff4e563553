// Any byte string must give a movie or a message, never a crash, a hang or an
// allocation out of proportion to the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "media/mp4/mp4_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const torva::media::Bytes file(data, size);
    const auto movie = torva::media::read_movie(file);
    if (!movie.ok()) {
        if (movie.error().empty()) std::abort();
        return 0;
    }
    if (movie->timescale == 0) std::abort();
    for (const auto& track : movie->tracks) {
        if (track.timescale == 0) std::abort();
        for (const auto& sample : track.samples) {
            if (sample.offset > size || sample.size > size - sample.offset) std::abort();
        }
    }
    return 0;
}
