/*
 * Measures the CPU time of decoding a clip's video by itself. The file is read and parsed and the
 * decoder opened before the first clock reading, so the difference between the two readings covers
 * the decode loop alone.
 */
#include "raw_decode.h"

#include <sys/resource.h>

#include <vector>

#include "core/read_file.h"
#include "core/try.h"
#include "media/mp4/mp4_reader.h"
#include "media/video/av1_decoder.h"

namespace torva::tool {

namespace {

double thread_cpu_seconds() {
    rusage self{};
    // RUSAGE_THREAD counts the calling thread only; decoding done on another thread would be
    // missing from the result.
    getrusage(RUSAGE_THREAD, &self);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(self.ru_utime) + seconds(self.ru_stime);
}

}  // namespace

Result<double> raw_decode_cpu_seconds(const std::filesystem::path& clip, std::uint64_t frames) {
    TORVA_TRY(const std::vector<std::uint8_t> file, read_file_bytes(clip));
    auto movie = media::read_movie(file);
    if (!movie) return fail(movie.error());
    const media::Track* video = nullptr;
    for (const media::Track& track : movie->tracks)
        if (track.kind == media::TrackKind::Video) {
            video = &track;
            break;
        }
    if (!video || video->samples.empty()) return fail("the clip has no video");
    media::Av1Decoder decoder;
    if (auto opened = decoder.open(1); !opened) return fail(opened.error());
    const double before = thread_cpu_seconds();
    // Only a delivered picture counts. With 100 pictures in the clip and `frames` at 250, the loop
    // rewinds twice and stops midway through the third pass.
    for (std::uint64_t made = 0; made < frames;) {
        media::DecodedPicture picture;
        auto got = decoder.next_picture(file, video->samples, picture);
        if (!got) return fail(got.error());
        if (*got) ++made;
        else decoder.rewind();
    }
    return thread_cpu_seconds() - before;
}

}  // namespace torva::tool
