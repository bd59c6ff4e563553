// libdav1d behind one small interface: samples go in straight from the
// file's bytes, pictures come out in display order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <dav1d/dav1d.h>

#include "core/result.h"
#include "media/mp4/box_cursor.h"
#include "media/mp4/movie.h"
#include "media/video/picture_planes.h"

namespace torva::media {

// The decoder's own worker threads for a clip whose coded pictures are
// coded_width x coded_height; the pictures are the same whatever the count.
// Up to a 400 x 400 character one thread: more make libdav1d spend 1.3 to 2
// times the CPU on such small pictures without giving them sooner (each pass
// of a loop ends in a flush, which costs a frame-threaded decoder more, and
// its first picture comes later). Up to 1024 x 1024 characters 2 threads,
// the least CPU of the counts that decode faster than one; beyond, the
// logical processors, at most 4 (2 when the count is unknown).
int decoder_thread_count(unsigned logical_processors, std::uint32_t coded_width, std::uint32_t coded_height) noexcept;

// A decoded picture, released when it goes out of scope.
class DecodedPicture {
public:
    DecodedPicture() noexcept = default;
    DecodedPicture(const DecodedPicture&) = delete;
    DecodedPicture& operator=(const DecodedPicture&) = delete;
    ~DecodedPicture();

    Dav1dPicture& get() noexcept { return picture_; }
    const Dav1dPicture& get() const noexcept { return picture_; }
    // The sample index it was decoded from (-1 when it carries none).
    std::int64_t sample_index() const noexcept { return picture_.m.timestamp; }

private:
    Dav1dPicture picture_{};
};

PicturePlanes planes_of(const Dav1dPicture& picture) noexcept;

class Av1Decoder {
public:
    Av1Decoder() noexcept = default;
    Av1Decoder(const Av1Decoder&) = delete;
    Av1Decoder& operator=(const Av1Decoder&) = delete;
    ~Av1Decoder();

    // "dav1d open failed (code)" on failure.
    Status<> open(int threads);

    // The samples index into `file`, which must outlive the decoder: they are
    // never copied. Gives true with a picture, false at the end of the
    // stream, or "dav1d data/decoding failed (code)".
    Result<bool> next_picture(Bytes file, const std::vector<Sample>& samples, DecodedPicture& out);

    // Drops data the decoder has not taken yet and starts again at sample 0.
    void rewind() noexcept;

private:
    Dav1dContext* context_ = nullptr;
    Dav1dData pending_{};
    bool has_pending_ = false;  // wrapped but not yet taken by the decoder
    std::size_t next_sample_ = 0;
};

}  // namespace torva::media
