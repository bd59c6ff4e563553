/*
 * Compares the JSON text of movie_report and sound_report with exact strings, for structures
 * filled in by hand, so no media file is read. Key order, spacing and number format are all part
 * of the check, and a new field in a report means new strings here. The movie case covers a video,
 * a sound and a default track; the sound case covers frame counting and the peak.
 */
#include "media_report.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace torva::media {
namespace {

TEST(MediaReport, MovieAsOneJsonObject) {
    Movie movie;
    movie.timescale = 1000;
    Track video;
    video.kind = TrackKind::Video;
    video.timescale = 10240;
    video.duration = 4096;
    video.edits = {{400, 0}, {5, -1}};
    // Two different samples tell the first from the last in the report, which gives the rest only
    // as a count. The negative offset must stay signed.
    video.samples = {{1623, 235, 0, 0}, {2913, 26, 3072, -512}};
    video.codec.value = SampleCodec::Av1{32, 64};
    Track sound;
    sound.kind = TrackKind::Sound;
    sound.timescale = 48000;
    // The config bytes are reported as lower-case hex, two digits each.
    sound.codec.value = SampleCodec::Aac{{0x11, 0x88, 0xAB}, 48000};
    // Left at its defaults, this track shows what the report writes for a timescale of 1 and a
    // codec with no details.
    Track other;
    movie.tracks = {video, sound, other};
    EXPECT_EQ(movie_report(movie),
              "{\"timescale\": 1000, \"tracks\": ["
              "{\"kind\": \"Video\", \"timescale\": 10240, \"duration\": 4096, \"edits\": "
              "[{\"segment_duration\": 400, \"media_time\": 0}, {\"segment_duration\": 5, \"media_time\": -1}], "
              "\"samples\": 2, "
              "\"first_sample\": {\"offset\": 1623, \"size\": 235, \"decode_time\": 0, \"composition_offset\": 0}, "
              "\"last_sample\": {\"offset\": 2913, \"size\": 26, \"decode_time\": 3072, \"composition_offset\": -512}, "
              "\"codec\": {\"type\": \"Av1\", \"width\": 32, \"height\": 64}}, "
              "{\"kind\": \"Sound\", \"timescale\": 48000, \"duration\": 0, \"edits\": [], \"samples\": 0, "
              "\"first_sample\": null, \"last_sample\": null, "
              "\"codec\": {\"type\": \"Aac\", \"config\": \"1188ab\", \"sample_rate\": 48000}}, "
              "{\"kind\": \"Other\", \"timescale\": 1, \"duration\": 0, \"edits\": [], \"samples\": 0, "
              "\"first_sample\": null, \"last_sample\": null, \"codec\": {\"type\": \"Other\"}}]}");
}

TEST(MediaReport, SoundShapeAndPeak) {
    ClipSound sound;
    sound.sample_rate = 44100;
    sound.channels = 2;
    // Five samples in two channels make 2 whole frames, 5 / 2 rounded down. The peak is the
    // largest absolute value, so -0.5 gives 0.5.
    sound.samples = std::make_shared<const std::vector<float>>(std::vector<float>{0.25f, -0.5f, 0.125f, 0.0f, 0.1f});
    EXPECT_EQ(sound_report(sound), "{\"sample_rate\": 44100, \"channels\": 2, \"frames\": 2, \"peak\": 0.5}");
    // A non-finite sample cannot be written as JSON and is not a level anyway.
    sound.samples = std::make_shared<const std::vector<float>>(
        std::vector<float>{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -0.75f});
    // Non-finite samples still count towards the length: three samples in one channel are 3
    // frames, though only -0.75 sets the peak.
    sound.channels = 1;
    EXPECT_EQ(sound_report(sound), "{\"sample_rate\": 44100, \"channels\": 1, \"frames\": 3, \"peak\": 0.75}");
}

}  // namespace
}  // namespace torva::media
