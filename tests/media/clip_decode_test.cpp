// Real stacked clips made by scripts/make-video-fixtures.sh, decoded by
// libdav1d and composed, against the facts and against ffmpeg's own decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "case_name.h"
#include "fixture_files.h"
#include "media/video/clip_decoder.h"
#include "test_pictures.h"

namespace torva::media {
namespace {

using testing::pixel_at;

using testing::load_file;
using testing::video_fixture;

// One picture per index: decode_all pushes to both vectors together, so frames[i] was shown at
// times[i], in milliseconds.
struct Decoded {
    std::vector<Frame> frames;
    std::vector<std::uint64_t> times;
};

// Reads from wherever the clip stands to its end. A failure is recorded but does not stop the
// calling test: the pictures read so far come back, so callers check the count before they index
// into it.
Decoded decode_all(ClipDecoder& clip) {
    Decoded out;
    for (;;) {
        // A new Frame for each turn, because the last one was moved into the result.
        Frame frame;
        auto time = clip.next_frame(frame);
        EXPECT_TRUE(time.ok()) << (time.ok() ? "" : time.error());
        // Two different endings: a failed Result is an error, while a good Result holding an empty
        // optional is the normal end of the stream. Hence the double dereference below, once for
        // each layer.
        if (!time.ok() || !time->has_value()) return out;
        out.frames.push_back(std::move(frame));
        out.times.push_back(**time);
        // Fails at picture 1001, far beyond any fixture here, so that a decoder that never reports
        // the end fails the test instead of hanging it. ADD_FAILURE does not leave the function,
        // so the return is needed.
        if (out.frames.size() > 1000) {
            ADD_FAILURE() << "the stream never ended";
            return out;
        }
    }
}

// `clip` is a base name without extension; the test adds .mp4, .colour.rgb and .alpha.y to it.
// Width and height are both the drawing size and the size of the reference pictures, which are
// compared pixel by pixel.
struct ReferenceCase {
    const char* name;
    const char* clip;
    std::uint32_t width, height;
    bool limited;
    // 4:2:0 chroma is interpolated vertically by both decoders but not in
    // the same way; full-width chroma must agree almost exactly.
    double mean_colour_error;
    // Inclusive bound on the rounded error of any single channel; the mean above is a strict bound
    // on unrounded errors.
    int worst_colour_error;
};

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the struct as raw bytes.
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class VideoClipReference : public ::testing::TestWithParam<ReferenceCase> {};

// ffmpeg converted the colour half with the clip's matrix and range; its
// opacity half is raw luma, expanded here.
TEST_P(VideoClipReference, MatchesAnIndependentDecode) {
    const ReferenceCase& c = GetParam();
    const std::string base = video_fixture(c.clip);
    const auto colour = load_file(base + ".colour.rgb");
    const auto alpha = load_file(base + ".alpha.y");
    const std::size_t pixels = std::size_t{c.width} * c.height;
    // Two frames, at three bytes a pixel for colour and one for opacity: 32x32 needs 6144 and 2048
    // bytes. These are ASSERTs because the loops below index both buffers unchecked.
    ASSERT_EQ(colour.size(), 2 * pixels * 3);
    ASSERT_EQ(alpha.size(), 2 * pixels);

    auto clip = ClipDecoder::open(base + ".mp4", c.width, c.height);
    ASSERT_TRUE(clip.ok()) << clip.error();
    const Decoded decoded = decode_all(**clip);
    // The whole clip is decoded, but only the first two pictures have a reference; this guards
    // decoded.frames[1].
    ASSERT_GE(decoded.frames.size(), 2u);

    double colour_error = 0;
    int worst_colour = 0, worst_alpha = 0;
    for (std::size_t f = 0; f < 2; ++f) {
        const Frame& frame = decoded.frames[f];
        for (std::uint32_t y = 0; y < c.height; ++y) {
            for (std::uint32_t x = 0; x < c.width; ++x) {
                // The reference frames lie back to back with no row padding: in a 32x32 clip,
                // frame 1, row 2, column 3 is 1024 + 64 + 3 = 1091.
                const std::size_t i = f * pixels + std::size_t{y} * c.width + x;
                // Limited range maps 16 to 0 and 235 to 255, so 126 becomes 110 * 255 / 219 =
                // 128.08. Bytes outside 16 to 235 land below 0 or above 255, hence the clamp.
                const double level = c.limited ? (alpha[i] - 16.0) * 255.0 / 219.0 : alpha[i];
                const double a = std::clamp(level, 0.0, 255.0);
                const std::uint32_t p = pixel_at(frame.pixels, c.width, x, y);
                // The unsigned opacity is converted to double before the subtraction, so a smaller
                // value gives a negative difference and does not wrap round.
                worst_alpha = std::max(worst_alpha, static_cast<int>(std::lround(std::fabs((p >> 24) - a))));
                for (int ch = 0; ch < 3; ++ch) {
                    // Composed pixels are premultiplied and the reference colour is not: 200 at
                    // opacity 51 must come out as 40. Where the opacity is 0 the expected colour
                    // is 0, whatever the reference holds.
                    const double expected = colour[3 * i + ch] * a / 255.0;
                    // Channel 0 of the reference sits in bits 16 to 23 of the pixel and channel 2
                    // in bits 0 to 7.
                    const int got = static_cast<int>((p >> (16 - 8 * ch)) & 0xFF);
                    const double error = std::fabs(got - expected);
                    colour_error += error;
                    worst_colour = std::max(worst_colour, static_cast<int>(std::lround(error)));
                }
            }
        }
    }
    // Averaged over two frames and three channels, so a 32x32 clip divides by 6144.
    const double mean = colour_error / (2.0 * 3.0 * static_cast<double>(pixels));
    // The same limit for every case: opacity comes from luma alone, so the chroma interpolation
    // that loosens the colour limits does not touch it.
    EXPECT_LE(worst_alpha, 1);
    EXPECT_LT(mean, c.mean_colour_error);
    EXPECT_LE(worst_colour, c.worst_colour_error);
    // The property goes into the test report and the printed line shows on passing runs too, so a
    // drift inside the limits can be seen.
    RecordProperty("mean_colour_error", std::to_string(mean));
    std::printf("%s: mean colour error %.3f, worst colour %d, worst alpha %d\n", c.name, mean, worst_colour, worst_alpha);
}

INSTANTIATE_TEST_SUITE_P(Clips, VideoClipReference,
                         ::testing::Values(ReferenceCase{"bt709_limited", "stacked-709-tv", 32, 32, true, 2.2, 36},
                                           ReferenceCase{"bt709_full", "stacked-709-pc", 32, 32, false, 2.2, 36},
                                           ReferenceCase{"bt601_limited", "stacked-601-tv", 32, 32, true, 2.2, 36},
                                           ReferenceCase{"layout_444", "stacked-444", 24, 20, true, 0.5, 2},
                                           ReferenceCase{"layout_422", "stacked-422", 24, 20, true, 0.5, 2}),
                         testing::CaseName());


// Unlike ReferenceCase::clip, the name here carries its extension, and it may step out of the
// video folder, as the .m4a case below does.
Result<std::unique_ptr<ClipDecoder>> open_fixture(const std::string& name, std::uint32_t width = 32,
                                                  std::uint32_t height = 32) {
    return ClipDecoder::open(video_fixture(name), width, height);
}

// The message is a std::string because the missing_file case builds its text from the fixture path
// at run time.
struct OpenFailure {
    const char* name;
    const char* clip;
    std::uint32_t width, height;
    std::string message;
};

void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

class VideoClipOpen : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(VideoClipOpen, FailsWithTheMessage) {
    const OpenFailure& c = GetParam();
    const auto clip = open_fixture(c.clip, c.width, c.height);
    ASSERT_FALSE(clip.ok());
    EXPECT_EQ(clip.error(), c.message);
}

// The first video track decides, even when an AV1 track follows it. 16385 is one more than the
// largest side accepted, and the height case pairs it with a valid width so that only the height
// can be at fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoClipOpen,
    ::testing::Values(OpenFailure{"vp9_first_even_with_av1_after", "vp9-then-av1.mp4", 32, 32, "the video track is not AV1"},
                      OpenFailure{"width_zero", "stacked-709-tv.mp4", 0, 32, "cannot draw at 0x32"},
                      OpenFailure{"width_too_large", "stacked-709-tv.mp4", 16385, 32, "cannot draw at 16385x32"},
                      OpenFailure{"height_too_large", "stacked-709-tv.mp4", 5, 16385, "cannot draw at 5x16385"},
                      OpenFailure{"no_video_track", "../media/tone-44k-stereo.m4a", 32, 32, "the file has no video track"},
                      OpenFailure{"missing_file", "no-such-clip.mp4", 32, 32,
                                  "cannot open " + video_fixture("no-such-clip.mp4") + ": No such file or directory"}),
    testing::CaseName());

// A plain TEST, so it does not use the class of the same name above. The parameterised cases run
// as Cases/VideoClipOpen, which keeps the two suites apart.
TEST(VideoClipOpen, TheLargestSizeIsAccepted) {
    // Only opened, never drawn: one picture of this size would take 1 GiB at four bytes a pixel.
    const auto clip = open_fixture("stacked-709-tv.mp4", 16384, 16384);
    EXPECT_TRUE(clip.ok()) << clip.error();
}

TEST(VideoClip, TenBitFailsOnTheFirstPicture) {
    auto clip = open_fixture("stacked-10bit.mp4");
    // Opening succeeds; the bit depth is only refused when the first picture is asked for.
    ASSERT_TRUE(clip.ok()) << clip.error();
    Frame frame;
    const auto first = (*clip)->next_frame(frame);
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error(), "10-bit pictures are not supported");
}

struct FramesCase {
    const char* name;
    const char* clip;
    std::uint32_t width, height;  // the drawing size in the file
    std::uint64_t duration_ms;
    // Expected both from the facts and from the decoded pictures; its length is also the expected
    // frame count.
    std::vector<std::uint64_t> times;
    bool has_sound;
};

void PrintTo(const FramesCase& c, std::ostream* os) { *os << c.name; }

class VideoClipFrames : public ::testing::TestWithParam<FramesCase> {};

// libaom packs hidden frames into the samples, so the count that matters is
// the pictures libdav1d returns: one per sample, in time order.
TEST_P(VideoClipFrames, OnePicturePerSampleAtItsTime) {
    const FramesCase& c = GetParam();
    // A drawing size that no case has as its own, so facts that repeated the requested size would
    // be caught.
    auto clip = open_fixture(c.clip, 20, 10);
    ASSERT_TRUE(clip.ok()) << clip.error();
    const ClipFacts& facts = (*clip)->facts();
    EXPECT_EQ(facts.width, c.width);
    EXPECT_EQ(facts.height, c.height);
    EXPECT_EQ(facts.duration_ms, c.duration_ms);
    EXPECT_EQ(facts.frame_times_ms, c.times);
    EXPECT_EQ(facts.frame_count, c.times.size());
    EXPECT_EQ(facts.has_sound, c.has_sound);

    const Decoded decoded = decode_all(**clip);
    EXPECT_EQ(decoded.times, c.times);
    for (const Frame& frame : decoded.frames) {
        EXPECT_EQ(frame.width, 20u);
        EXPECT_EQ(frame.height, 10u);
        EXPECT_EQ(frame.pixels.size(), 20u * 10u * 4u);
    }
}

// Picture i is at i * 1000 / 12 ms, rounded: 83.3 gives 83 and 166.7 gives 167.
const std::vector<std::uint64_t> twelve_per_second{0, 83, 167, 250, 333, 417, 500, 583};

// Eight pictures at 12 a second last 667 ms. The clip with only empty edits gives 583 + 42 = 625,
// the same sum as the last-frame cases of VideoDuration. Where the first picture has the largest
// time, the others would come before 0 and are held at 0.
INSTANTIATE_TEST_SUITE_P(
    Clips, VideoClipFrames,
    ::testing::Values(
        FramesCase{"bt709", "stacked-709-tv.mp4", 32, 32, 667, twelve_per_second, false},
        FramesCase{"layout_444", "stacked-444.mp4", 24, 20, 334, {0, 83, 167, 250}, false},
        FramesCase{"odd_height_101", "stacked-odd-101.mp4", 34, 50, 334, {0, 83, 167, 250}, false},
        FramesCase{"only_empty_edits", "empty-edits-only.mp4", 32, 32, 625, twelve_per_second, false},
        FramesCase{"first_pts_largest", "first-pts-largest.mp4", 32, 32, 667, {0, 0, 0, 0, 0, 0, 0, 0}, false},
        FramesCase{"with_sound", "stacked-aac.mp4", 32, 32, 1000,
                   {0, 83, 167, 250, 333, 417, 500, 583, 667, 750, 833, 917}, true}),
    testing::CaseName());

TEST(VideoClip, MonochromeIsGreyWithAlpha) {
    auto clip = open_fixture("stacked-mono.mp4");
    ASSERT_TRUE(clip.ok()) << clip.error();
    const Decoded decoded = decode_all(**clip);
    ASSERT_EQ(decoded.frames.size(), 4u);
    bool partly = false;
    for (const Frame& frame : decoded.frames) {
        for (std::uint32_t y = 0; y < 32; ++y) {
            for (std::uint32_t x = 0; x < 32; ++x) {
                const std::uint32_t p = pixel_at(frame.pixels, 32, x, y);
                // Equal channels mean grey, and stay equal when multiplied by the opacity. ASSERT
                // stops at the first coloured pixel instead of reporting up to 1024 a frame.
                ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
                ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF);
                // Set by any opacity from 21 to 234, which shows a real ramp and not just a jump
                // from clear to opaque.
                partly |= (p >> 24) > 20 && (p >> 24) < 235;
            }
        }
        // The opacity ramp starts fully transparent on the left.
        EXPECT_EQ(pixel_at(frame.pixels, 32, 0, 16), 0u);
        EXPECT_EQ(pixel_at(frame.pixels, 32, 31, 16) >> 24, 255u);
    }
    EXPECT_TRUE(partly);
}

TEST(VideoClip, OddHeightReadsNeitherHalfFromTheMiddleRow) {
    // Row 50 is mid grey and the opacity ramp below it starts at 0 on the
    // left: an opacity half starting a row early would make the top row's
    // leftmost pixel half opaque.
    auto clip = open_fixture("stacked-odd-101.mp4", 34, 50);
    ASSERT_TRUE(clip.ok()) << clip.error();
    const Decoded decoded = decode_all(**clip);
    ASSERT_EQ(decoded.frames.size(), 4u);
    for (const Frame& frame : decoded.frames) {
        for (std::uint32_t y = 0; y < 50; ++y) EXPECT_LE(pixel_at(frame.pixels, 34, 0, y) >> 24, 2u) << "row " << y;
        // Of 101 rows the opacity half is the last 50, rows 51 to 100, so this bottom right pixel
        // is drawn from the very last row.
        EXPECT_GE(pixel_at(frame.pixels, 34, 33, 49) >> 24, 250u);
    }
}

TEST(VideoClip, SoundLosesItsLeadInAndKeepsItsRate) {
    auto clip = open_fixture("stacked-aac.mp4");
    ASSERT_TRUE(clip.ok()) << clip.error();
    const auto& sound = (*clip)->sound();
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->sample_rate, 48000u);
    EXPECT_EQ(sound->channels, 1u);
    // 0.5 s of tone; the video starts at the sound's start, so nothing more
    // is dropped than the encoder's priming that the edit list names.
    EXPECT_NEAR(static_cast<double>(sound->frames()), 24000.0, 1024.0);
}

// Two pictures are read first so that rewind has to bring back a decoder that is already under
// way.
TEST(VideoClip, RewindGivesTheSameFramesAgain) {
    auto clip = open_fixture("stacked-709-tv.mp4", 40, 24);
    ASSERT_TRUE(clip.ok()) << clip.error();
    Frame first;
    ASSERT_TRUE((*clip)->next_frame(first).ok());
    Frame second;
    ASSERT_TRUE((*clip)->next_frame(second).ok());
    (*clip)->rewind();
    const Decoded again = decode_all(**clip);
    // Checked before frames[0] and frames[1] are used; all eight must come back, not just those
    // after the second.
    ASSERT_EQ(again.frames.size(), 8u);
    EXPECT_EQ(again.frames[0].pixels, first.pixels);
    EXPECT_EQ(again.frames[1].pixels, second.pixels);
    EXPECT_EQ(again.times, twelve_per_second);
}

// Bytes of the first video sample overwritten: libdav1d must refuse them or
// decode something, and the stream must still come to an end.
TEST(VideoClip, CorruptSamplesEndInAFailureOrTheEnd) {
    std::vector<std::uint8_t> file = testing::load_video_fixture("stacked-709-tv.mp4");
    ASSERT_TRUE(testing::scramble_mdat(file));
    // Opening does not decode the samples, so it must still succeed; the damage may only show in
    // next_frame.
    auto clip = ClipDecoder::open_bytes(file, 32, 32);
    ASSERT_TRUE(clip.ok()) << clip.error();
    Frame frame;
    int pictures = 0;
    for (;;) {
        const auto next = (*clip)->next_frame(frame);
        if (!next.ok()) {
            // rfind from position 0 can only match at the start, so this checks that the message
            // begins with "dav1d ".
            EXPECT_EQ(next.error().rfind("dav1d ", 0), 0u) << next.error();
            break;
        }
        if (!next->has_value()) break;
        // The undamaged clip has eight pictures; reaching 100 counts as a stream that does not
        // end.
        ASSERT_LT(++pictures, 100);
    }
}

}  // namespace
}  // namespace torva::media
