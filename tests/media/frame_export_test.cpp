// The `frames` and `still` commands of torva-media: their size argument,
// the PNG they write and the facts beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "case_name.h"
#include "fixture_files.h"
#include "frame_export.h"
#include "media/still/still_decode.h"

namespace torva::media {
namespace {

namespace fs = std::filesystem;

struct SizeCase {
    const char* name;
    const char* text;
    bool ok;
    std::uint32_t width, height;
};

// googletest finds this by argument-dependent lookup, so a failing case is shown by its name and
// not as the raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class MediaToolSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(MediaToolSize, ParsesWidthByHeight) {
    const SizeCase& c = GetParam();
    DrawSize size;
    ASSERT_EQ(parse_draw_size(c.text, size), c.ok);
    // After a refusal the contents of size are left unchecked, so callers should rely on the
    // returned flag alone.
    if (c.ok) {
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

// A side of 0 parses, so "0x5" gives width 0 and height 5. The ten digits of "too_long" would
// still fit in 32 bits, so it is the length of the number that is refused, not its value.
INSTANTIATE_TEST_SUITE_P(Cases, MediaToolSize,
                         ::testing::Values(SizeCase{"plain", "200x120", true, 200, 120},
                                           SizeCase{"zero_is_left_to_the_decoder", "0x5", true, 0, 5},
                                           SizeCase{"no_x", "200", false, 0, 0},
                                           SizeCase{"empty_side", "x5", false, 0, 0},
                                           SizeCase{"sign", "-1x5", false, 0, 0},
                                           SizeCase{"too_long", "1234567890x5", false, 0, 0},
                                           SizeCase{"trailing", "5x5x", false, 0, 0}),
                         testing::CaseName());

TEST(MediaToolPng, StraightAlphaPngDecodesBackToTheFrame) {
    Frame frame;
    frame.width = 3;
    frame.height = 1;
    // Premultiplied: opaque orange, half-transparent blue, transparent.
    frame.pixels = {0x00, 0x80, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00};
    // The PNG holds straight alpha while a Frame holds premultiplied bytes in blue, green, red,
    // alpha order. Half-transparent blue 0x80 at alpha 0x80 is therefore stored as 0xFF and
    // multiplied down again on reading.
    const auto png = frame_png(frame);
    ASSERT_TRUE(png.ok()) << png.error();
    const auto back = decode_still(*png, 3, 1);
    ASSERT_TRUE(back.ok()) << back.error();
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        // The division and the multiplication each round, hence the tolerance of 1.
        EXPECT_NEAR(back->pixels[i], frame.pixels[i], 1) << "byte " << i;
    }
}

// The process id keeps test processes that run side by side apart. The same name gives the same
// path within one process, so a test can call this again to clean up.
fs::path scratch(const std::string& name) { return fs::temp_directory_path() / (std::to_string(::getpid()) + "-" + name); }

TEST(MediaToolFrames, WritesEveryFrameAndTheFacts) {
    const fs::path out = scratch("torva-frames");
    // A run that stopped at an assertion may have left files under a reused process id; they must
    // not pass for new output.
    fs::remove_all(out);
    const auto written = export_frames(std::string(TORVA_VIDEO_FIXTURES) + "/stacked-aac.mp4", {24, 16}, out);
    ASSERT_TRUE(written.ok()) << written.error();
    const std::vector<std::uint8_t> json = testing::load_file(out / "frames.json");
    const std::string text(json.begin(), json.end());
    EXPECT_NE(text.find("\"has_sound\": true"), std::string::npos) << text;
    EXPECT_NE(text.find("\"duration_ms\": 1000"), std::string::npos) << text;
    EXPECT_NE(text.find("\"frame_times_ms\": [0, 83, 167"), std::string::npos) << text;
    // Frames are numbered from 0 and spaced 1000 / 12 ms apart: number 1 is at 83, number 2 at
    // 167, and number 11 at 916.67, rounded to 917.
    EXPECT_NE(text.find("{\"file\": \"frame-0011.png\", \"time_ms\": 917}"), std::string::npos) << text;
    const std::vector<std::uint8_t> png = testing::load_file(out / "frame-0011.png");
    const auto frame = decode_still(png, 24, 16);
    EXPECT_TRUE(frame.ok());
    fs::remove_all(out);
}

TEST(MediaToolFrames, PassesTheDecodersMessageOn) {
    const auto written =
        export_frames(std::string(TORVA_VIDEO_FIXTURES) + "/stacked-10bit.mp4", {8, 8}, scratch("torva-10bit"));
    // The assertion ends the test on success, as there would be no error to read below.
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "10-bit pictures are not supported");
    fs::remove_all(scratch("torva-10bit"));
}

TEST(MediaToolStill, PassesTheDecodersMessageOn) {
    const auto written =
        export_still(std::string(TORVA_STILL_FIXTURES) + "/empty-0x0.png", {8, 8}, scratch("torva-still.png"));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "the PNG is empty");
}

}  // namespace
}  // namespace torva::media
