/*
 * Decodes the AAC tracks of real fixture files and checks which frames an edit list leaves.
 * read_movie supplies the Track, and decode_mp4_sound takes the file's bytes, that track and the
 * movie's timescale. The comparisons rest on a decode without edits: a trimmed result must equal a
 * slice of it, value for value. Tests change copies of the track or the bytes and leave the
 * originals as read.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture_files.h"
#include "media/mp4/mp4_reader.h"
#include "media/sound/sound_decode.h"
#include "signal_checks.h"

namespace torva::media {
namespace {

using namespace testing;

// The clip fixture: AAC at 48 kHz, mono, 11 access units (11264 frames), of
// which the edit list keeps 0.2 s from frame 1024 on, past the encoder's priming.
class MediaMp4Sound : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps gtest from running the test body, so the tests can rely on 11
    // samples and one edit. whole comes last because decode needs bytes and movie.timescale.
    void SetUp() override {
        bytes = load_fixture("clip-av1-aac.mp4");
        auto read = read_movie(bytes);
        ASSERT_TRUE(read.ok()) << read.error();
        movie = std::move(read).value();
        for (const Track& t : movie.tracks) {
            if (t.kind == TrackKind::Sound) sound = t;
            if (t.kind == TrackKind::Video) video = t;
        }
        ASSERT_EQ(sound.samples.size(), 11u);
        ASSERT_EQ(sound.edits.size(), 1u);
        ASSERT_EQ(sound.edits[0].media_time, 1024);
        whole = decode(without_edits(sound));
        ASSERT_EQ(whole.size(), 11u * 1024);
    }

    static Track without_edits(Track track) {
        track.edits.clear();
        return track;
    }

    // file stands in for the fixture's bytes when a test damages a copy. The offsets still come
    // from the track, so the copy must keep the layout.
    std::vector<float> decode(const Track& track, const std::vector<std::uint8_t>* file = nullptr) {
        auto decoded = decode_mp4_sound(file ? *file : bytes, track, movie.timescale);
        EXPECT_TRUE(decoded.ok()) << (decoded.ok() ? "" : decoded.error().message);
        if (!decoded.ok()) return {};
        EXPECT_EQ(decoded->sample_rate, 48000u);
        EXPECT_EQ(decoded->channels, 1u);
        return *decoded->samples;
    }

    // The bounds count floats, which equal frames here because decode has checked that the clip is
    // mono.
    std::vector<float> slice(std::size_t start, std::size_t end) const {
        return std::vector<float>(whole.begin() + static_cast<std::ptrdiff_t>(start),
                                  whole.begin() + static_cast<std::ptrdiff_t>(end));
    }

    std::vector<std::uint8_t> bytes;
    Movie movie;
    Track sound;
    Track video;
    std::vector<float> whole;  // every decoded frame, untrimmed
};

// A 500 Hz period is 96 frames at 48000 Hz. 1024 frames are 32 short of eleven periods, which is
// why a trim off by one access unit shows as a lag of 32.
TEST_F(MediaMp4Sound, ThePrimingEditIsTrimmedSampleExactly) {
    const std::vector<float> trimmed = decode(sound);
    ASSERT_EQ(trimmed.size(), 9600u);
    EXPECT_EQ(trimmed, slice(1024, 1024 + 9600));
    // What is left starts where the tone started, at phase 0 on frame 0, up
    // to the codec's own phase error of a few frames (a trim that was off by
    // a whole access unit would show as 32 frames).
    EXPECT_NEAR(best_sine_lag(trimmed, 1, 48000, 500, 4800, 40), 0, 3);
    EXPECT_NEAR(tone_crossings(trimmed, 1, 0, 0.03f), 200, 3);
}

// An edit's duration is in movie units and its start in track units. {100, 2048} at a movie
// timescale of 1000 keeps 100 / 1000 * 48000 = 4800 frames from 2048 on, and the entry after it
// has no effect.
TEST_F(MediaMp4Sound, TheFirstNonEmptyEditChoosesTheFrames) {
    struct Case {
        const char* name;
        std::vector<EditEntry> edits;
        std::uint32_t movie_timescale;
        std::size_t start;
        std::size_t end;
    };
    // Ranges are cut to the 11264 frames there are, so a start past the end gives an empty result
    // and no error. With timescale 0 taken as 1, a duration of 1 is a second, or 48000 frames, and
    // keeps everything. In the last case 1 / 96000 * 48000 is half a frame and rounds up to one.
    const Case cases[] = {
        {"empty edit first", {{500, -1}, {100, 2048}, {1000, 0}}, 1000, 2048, 2048 + 4800},
        {"zero duration keeps the rest", {{0, 3000}}, 1000, 3000, 11264},
        {"duration past the end", {{10000, 1024}}, 1000, 1024, 11264},
        {"start past the end", {{100, 20000}}, 1000, 11264, 11264},
        {"only empty edits keep everything", {{100, -1}}, 1000, 0, 11264},
        {"movie timescale 0 is taken as 1", {{0, 100}}, 0, 100, 11264},
        {"movie timescale 0 with a duration", {{1, 0}}, 0, 0, 11264},
        {"rounding half away from zero", {{1, 1}}, 96000, 1, 2},
    };
    for (const Case& c : cases) {
        Track track = sound;
        track.edits = c.edits;
        auto decoded = decode_mp4_sound(bytes, track, c.movie_timescale);
        ASSERT_TRUE(decoded.ok()) << c.name;
        EXPECT_EQ(*decoded->samples, slice(c.start, c.end)) << c.name;
    }
}

// The silence keeps later sound at its place in time. Unit 6 is left unchecked: AAC overlaps
// neighbouring units, so its frames also depend on the damaged unit 5.
TEST_F(MediaMp4Sound, ADamagedPacketBecomesExactly1024FramesOfSilence) {
    std::vector<std::uint8_t> damaged = bytes;
    const Sample& hit = sound.samples[5];
    std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(hit.offset), hit.size, std::uint8_t{0});
    const std::vector<float> decoded = decode(without_edits(sound), &damaged);
    ASSERT_EQ(decoded.size(), whole.size());
    const auto begin = decoded.begin();
    EXPECT_TRUE(std::equal(begin, begin + 5 * 1024, whole.begin()));
    EXPECT_TRUE(std::all_of(begin + 5 * 1024, begin + 6 * 1024, [](float s) { return s == 0.0f; }));
    // The frames after it are sound again.
    EXPECT_GT(*std::max_element(begin + 7 * 1024, begin + 8 * 1024), 0.05f);
}

// Damage to the first packet is an error, while the same damage later in the stream becomes
// silence. The cases hold references, so the tracks and buffers above must outlive them.
TEST_F(MediaMp4Sound, FailuresAndTheirKinds) {
    std::vector<std::uint8_t> first_damaged = bytes;
    const Sample& first = sound.samples[0];
    std::fill_n(first_damaged.begin() + static_cast<std::ptrdiff_t>(first.offset), first.size, std::uint8_t{0});
    Track empty = sound;
    empty.samples.clear();
    Track outside = sound;
    // The sample starts ten bytes before the end and runs past it. The track is changed after
    // read_movie has checked it, so decode_mp4_sound must find this itself.
    outside.samples[3].offset = bytes.size() - 10;

    struct Case {
        const char* name;
        const std::vector<std::uint8_t>& file;
        const Track& track;
        SoundErrorKind kind;
        std::string message;
    };
    const Case cases[] = {
        {"video track", bytes, video, SoundErrorKind::Unsupported, "the sound track is not AAC"},
        {"no samples", bytes, empty, SoundErrorKind::Other, "the sound track has no sound"},
        {"damaged first packet", first_damaged, sound, SoundErrorKind::Other,
         "malformed stream: Invalid data found when processing input"},
        {"sample outside the bytes", bytes, outside, SoundErrorKind::Other, "a sample lies past the end of the file"},
    };
    for (const Case& c : cases) {
        const auto decoded = decode_mp4_sound(c.file, c.track, movie.timescale);
        ASSERT_FALSE(decoded.ok()) << c.name;
        EXPECT_EQ(decoded.error().message, c.message) << c.name;
        EXPECT_EQ(decoded.error().kind, c.kind) << c.name;
    }
}

// Apple's encoder primes with 2112 frames; the edit list says so and the
// sound starts that far in, bounded by the edit's duration.
TEST(MediaMp4SoundM4a, APrimingOf2112FramesAt44100Hz) {
    const auto bytes = load_fixture("tone-44k-stereo.m4a");
    auto movie = read_movie(bytes);
    ASSERT_TRUE(movie.ok()) << movie.error();
    Track track = movie->tracks.at(0);
    ASSERT_EQ(track.timescale, 44100u);
    Track whole_track = track;
    whole_track.edits.clear();
    const auto whole = decode_mp4_sound(bytes, whole_track, movie->timescale);
    ASSERT_TRUE(whole.ok());
    ASSERT_EQ(whole->channels, 2u);

    track.edits = {{200, 2112}};  // 0.2 s at the movie's 1000 Hz
    const auto trimmed = decode_mp4_sound(bytes, track, movie->timescale);
    ASSERT_TRUE(trimmed.ok());
    ASSERT_EQ(trimmed->frames(), 8820u);
    // Samples are interleaved, so skipping 2112 stereo frames means skipping twice as many floats.
    // The 8820 frames are 0.2 s at 44100 Hz.
    const auto from = whole->samples->begin() + 2 * 2112;
    EXPECT_TRUE(std::equal(trimmed->samples->begin(), trimmed->samples->end(), from));
}

}  // namespace
}  // namespace torva::media
