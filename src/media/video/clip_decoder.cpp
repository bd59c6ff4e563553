/*
 * Opens a clip from its bytes and then gives composed frames one by one. start works in a fixed
 * order: it parses the movie, checks the video track, fills in the timing facts, opens the AV1
 * decoder and last decodes the sound. next_frame pulls a picture from decoder_, lets composer_
 * turn its planes into the frame and looks up its time by sample index. The file bytes and the
 * decoder live in one object because the samples are read in place.
 */
#include "media/video/clip_decoder.h"

#include <cmath>
#include <string>
#include <thread>

#include "media/mp4/mp4_reader.h"
#include "media/sound/sound_decode.h"
#include "core/read_file.h"
#include "core/try.h"

namespace torva::media {

namespace {

constexpr std::uint32_t largest_side = 16384;

// The pointer leads into movie.tracks and holds only while that vector is unchanged. `index`
// serves callers that keep the place for longer, and is left alone when no track matches.
const Track* first_of_kind(const Movie& movie, TrackKind kind, std::size_t* index = nullptr) {
    for (std::size_t i = 0; i < movie.tracks.size(); ++i) {
        if (movie.tracks[i].kind == kind) {
            if (index) *index = i;
            return &movie.tracks[i];
        }
    }
    return nullptr;
}

}  // namespace

// Samples are interleaved, so 100 frames of stereo are 200 values; asking for more frames than
// there are drops them all. The rest is copied into a new buffer because the old one is const and
// may be shared. With nothing to drop, the result shares the old buffer.
ClipSound drop_leading_frames(const ClipSound& sound, std::size_t frames) {
    if (frames == 0 || !sound.samples) return sound;
    const std::size_t available = sound.frames();
    const std::size_t dropped = (frames < available ? frames : available) * sound.channels;
    ClipSound trimmed = sound;
    trimmed.samples = std::make_shared<const std::vector<float>>(sound.samples->begin() + static_cast<std::ptrdiff_t>(dropped),
                                                                 sound.samples->end());
    return trimmed;
}

Result<std::unique_ptr<ClipDecoder>> ClipDecoder::open(const std::filesystem::path& path, std::uint32_t width,
                                                       std::uint32_t height) {
    TORVA_TRY(std::vector<std::uint8_t> file, read_file_bytes(path));
    return open_bytes(std::move(file), width, height);
}

Result<std::unique_ptr<ClipDecoder>> ClipDecoder::open_bytes(std::vector<std::uint8_t> file, std::uint32_t width,
                                                             std::uint32_t height) {
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<ClipDecoder> clip(new ClipDecoder());
    clip->file_ = std::move(file);
    TORVA_CHECK(clip->start(width, height));
    return clip;
}

Status<> ClipDecoder::start(std::uint32_t width, std::uint32_t height) {
    TORVA_TRY(movie_, read_movie(file_));
    const Track* video = first_of_kind(movie_, TrackKind::Video, &video_);
    if (!video) return fail("the file has no video track");
    const SampleCodec::Av1* av1 = video->codec.av1();
    if (!av1) return fail("the video track is not AV1");
    if (video->samples.empty()) return fail("the video track has no frames");

    // clip_duration_ms falls back on these times, so they are worked out first.
    facts_.frame_times_ms = frame_times_ms(*video);
    facts_.duration_ms = clip_duration_ms(movie_, *video, facts_.frame_times_ms);
    facts_.frame_count = video->samples.size();
    facts_.width = av1->width;
    // Colour and opacity are stacked in the coded picture, so 400 x 800 coded gives a clip of 400
    // x 400.
    facts_.height = av1->height / 2u;
    const Track* sound = first_of_kind(movie_, TrackKind::Sound);
    facts_.has_sound = sound != nullptr;
    const double lead_in = sound ? sound_lead_in_seconds(movie_, *video, *sound) : 0.0;

    // Tested after the file checks, so a bad file is reported ahead of a bad drawing size.
    if (width < 1 || width > largest_side || height < 1 || height > largest_side) {
        return fail("cannot draw at " + std::to_string(width) + "x" + std::to_string(height));
    }
    width_ = width;
    height_ = height;

    TORVA_CHECK(decoder_.open(decoder_thread_count(std::thread::hardware_concurrency(), av1->width, av1->height)));

    if (sound) {
        // A sound that cannot be decoded leaves the clip silent, never broken.
        auto decoded = decode_mp4_sound(file_, *sound, movie_.timescale);
        if (decoded) {
            const double frames = std::round(lead_in * static_cast<double>(decoded->sample_rate));
            // Compared as doubles before the cast, as a huge lead-in would not fit in size_t. A
            // lead-in of 0.5 s at 48000 Hz drops 24000 frames; one longer than the sound leaves it
            // present but empty.
            const std::size_t drop = frames >= static_cast<double>(decoded->frames()) ? decoded->frames()
                                                                                     : static_cast<std::size_t>(frames);
            sound_ = drop_leading_frames(*decoded, drop);
        }
    }
    return done();
}

Result<std::optional<std::uint64_t>> ClipDecoder::next_frame(Frame& frame) {
    // Has to live until compose returns, since planes_of only borrows its memory.
    DecodedPicture picture;
    TORVA_TRY(const bool got, decoder_.next_picture(file_, movie_.tracks[video_].samples, picture));
    if (!got) return std::optional<std::uint64_t>();
    frame.width = width_;
    frame.height = height_;
    TORVA_CHECK(composer_.compose(planes_of(picture.get()), frame));
    const std::int64_t index = picture.sample_index();
    const auto& times = facts_.frame_times_ms;
    // A picture whose sample index is missing or out of range gets time 0.
    const std::uint64_t time = index < 0 || static_cast<std::uint64_t>(index) >= times.size() ? 0 : times[index];
    return std::optional<std::uint64_t>(time);
}

}  // namespace torva::media
