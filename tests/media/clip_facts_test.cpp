// Frame times, duration and the sound's lead-in, worked out from the tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "case_name.h"
#include "media/video/clip_facts.h"

namespace torva::media {
namespace {

// Builds a track from pairs of decode time and presentation offset, both in ticks of `timescale`;
// a picture is shown at their sum. The other two Sample fields are the same for every sample.
Track video_track(std::uint32_t timescale, const std::vector<std::pair<std::uint64_t, std::int64_t>>& times) {
    Track track;
    track.kind = TrackKind::Video;
    track.timescale = timescale;
    for (const auto& [decode, offset] : times) track.samples.push_back(Sample{0, 1, decode, offset});
    return track;
}

struct TimesCase {
    const char* name;
    Track track;
    std::vector<std::uint64_t> expected;
};

void PrintTo(const TimesCase& c, std::ostream* os) { *os << c.name; }

class VideoFrameTimes : public ::testing::TestWithParam<TimesCase> {};

// The times stay in sample order and are not sorted. In the reordered case the sums are 200, 500,
// 300 and 500, which less the first give 0, 300, 100 and 300.
TEST_P(VideoFrameTimes, CountFromTheFirstSample) { EXPECT_EQ(frame_times_ms(GetParam().track), GetParam().expected); }

// Times earlier than the first sample's are held at 0: 900, 100, 200 gives 0, 0, 0. In the
// saturating case 2^62 seconds do not fit 64 bits as milliseconds, so the largest value is
// expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoFrameTimes,
    ::testing::Values(
        TimesCase{"steady_12_per_second", video_track(12, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}), {0, 83, 167, 250}},
        // 0.5 ms rounds away from zero: 1 tick at 2000 Hz.
        TimesCase{"half_rounds_up", video_track(2000, {{0, 0}, {1, 0}, {3, 0}}), {0, 1, 2}},
        TimesCase{"origin_is_first_pts_not_zero", video_track(1000, {{500, 100}, {600, 100}}), {0, 100}},
        TimesCase{"reordered_b_frames", video_track(1000, {{0, 200}, {100, 400}, {200, 100}, {300, 200}}), {0, 300, 100, 300}},
        TimesCase{"first_pts_largest_makes_the_rest_zero", video_track(1000, {{0, 900}, {100, 0}, {200, 0}}), {0, 0, 0}},
        TimesCase{"saturates", video_track(1, {{0, 0}, {std::uint64_t{1} << 62, 0}}), {0, std::numeric_limits<std::uint64_t>::max()}},
        TimesCase{"no_samples", video_track(1000, {}), {}}),
    testing::CaseName());

// An edit's length is in movie ticks and its start in track ticks; a start of -1 marks an empty
// edit.
struct DurationCase {
    const char* name;
    std::uint32_t movie_timescale;
    std::vector<EditEntry> edits;
    std::uint32_t track_timescale;
    std::uint64_t track_duration;
    std::vector<std::uint64_t> frame_times;
    std::uint64_t expected;
};

void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.name; }

class VideoDuration : public ::testing::TestWithParam<DurationCase> {};

TEST_P(VideoDuration, FromEditsTrackOrLastFrame) {
    const DurationCase& c = GetParam();
    Movie movie;
    movie.timescale = c.movie_timescale;
    Track track;
    track.timescale = c.track_timescale;
    track.duration = c.track_duration;
    track.edits = c.edits;
    EXPECT_EQ(clip_duration_ms(movie, track, c.frame_times), c.expected);
}

// Edits with media win and empty ones are not counted: 1500 + 500 = 2000, though the track says
// 100 ms. Without them the track duration is used, 8 / 12 s = 667. With no duration either, it is
// the last frame time plus 42: 167 + 42 = 209, or 42 with no frames.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoDuration,
    ::testing::Values(
        DurationCase{"edits_with_media", 1000, {{400, -1}, {1500, 0}, {500, 24}}, 90000, 9000, {0}, 2000},
        DurationCase{"no_edits_uses_track", 1000, {}, 12, 8, {0}, 667},
        DurationCase{"only_empty_edits_uses_track", 1000, {{700, -1}}, 12, 8, {0}, 667},
        DurationCase{"only_empty_edits_and_no_duration", 1000, {{500, -1}, {700, -1}}, 12, 0, {0, 83, 167}, 209},
        DurationCase{"movie_timescale_zero_counts_as_one", 0, {{3, 0}}, 12, 0, {0}, 3000},
        DurationCase{"track_timescale_zero_counts_as_one", 1000, {}, 0, 2, {0}, 2000},
        DurationCase{"nothing_at_all", 1000, {}, 1000, 0, {}, 42}),
    testing::CaseName());

TEST(VideoSoundLeadIn, AlignsTheFirstPictureWithTheSound) {
    Movie movie;
    movie.timescale = 1000;
    Track video = video_track(12800, {{0, 1024}, {512, 1024}});
    video.edits = {{100, -1}, {1000, 512}};  // 0.1 s empty, then from 512 ticks
    Track sound;
    sound.kind = TrackKind::Sound;
    // The sound's own start of 1024 does not enter the expected sum; only its empty 40 ms do.
    sound.edits = {{40, -1}, {1000, 1024}};
    // (1024 - 512) / 12800 + 0.1 - 0.04
    EXPECT_NEAR(sound_lead_in_seconds(movie, video, sound), 0.1, 1e-12);
}

TEST(VideoSoundLeadIn, IsNeverNegative) {
    Movie movie;
    movie.timescale = 1000;
    Track video = video_track(1000, {{0, 0}});
    Track sound;
    // The sum would be 0 - 0.5 s. It is held at 0, so the comparison can be exact.
    sound.edits = {{500, -1}};
    EXPECT_EQ(sound_lead_in_seconds(movie, video, sound), 0.0);
}

TEST(VideoSoundLeadIn, ATrackTimescaleOfZeroGivesNone) {
    Movie movie;
    // Here a zero timescale is not counted as one, as it is for the duration; that would give a
    // lead-in of 5 s.
    Track video = video_track(0, {{5, 0}});
    EXPECT_EQ(sound_lead_in_seconds(movie, video, Track{}), 0.0);
}

}  // namespace
}  // namespace torva::media
