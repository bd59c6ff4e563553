// Composition of stacked pictures made by hand: the checks and their
// messages, the colour matrix, the stacked geometry and the pixel rule.
#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "media/video/colour_matrix.h"
#include "media/video/composer.h"
#include "test_pictures.h"

namespace torva::media {
namespace {

using testing::OwnedPicture;
using testing::pixel_at;

// Builds small stacked pictures in memory, composes them into a `Frame` and checks the bytes that
// come out, or the message when the picture is refused. The upper half of a picture holds colour
// and the lower half opacity, so a target as high as the picture's half avoids vertical scaling
// and lets the expected pixels be worked out by hand. This helper sets only the dimensions;
// `compose` must size `pixels` itself. The parameterised suites feed tables of cases to one test
// body, and the refusals and the transparency test run on both the scalar and the SSE2 path.
Frame target(std::uint32_t width, std::uint32_t height) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    return frame;
}

// One way to make an acceptable picture unacceptable. `change` edits the planes of a fresh 8x8
// 4:2:0 picture, and `message` is the whole error text expected, compared exactly, so rewording an
// error means editing the table too.
struct CheckCase {
    const char* name;
    void (*change)(PicturePlanes&);
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `CheckCase`. Without it a failing case would be printed as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class ComposeChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ComposeChecks, RefuseWithTheMessage) {
    OwnedPicture picture(8, 8, Layout420, 2);
    GetParam().change(picture.planes);
    // The refusal must not depend on the kernels chosen, so both paths have to give the same text
    // for the same damage.
    for (ComposePath path : {ComposePath::Scalar, ComposePath::Sse2}) {
        Composer composer(path);
        Frame frame = target(4, 4);
        const auto composed = composer.compose(picture.planes, frame);
        ASSERT_FALSE(composed.ok());
        EXPECT_EQ(composed.error(), GetParam().message);
    }
}

// Some cases pin an order or a limit. `bit_depth_before_layout` breaks two things at once and
// expects the depth message, so depth is checked first. Luma stride 7 is one short of width 8.
// With 4:2:0 a width of 8 needs 4 chroma bytes per row, so 3 is refused; width 7 also needs (7 +
// 1) / 2 = 4, and rounding down to 3 would wrongly accept that stride.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeChecks,
    ::testing::Values(
        CheckCase{"ten_bit", [](PicturePlanes& p) { p.bits_per_component = 10; }, "10-bit pictures are not supported"},
        CheckCase{"bit_depth_before_layout", [](PicturePlanes& p) { p.bits_per_component = 12; p.layout = 9; },
                  "12-bit pictures are not supported"},
        CheckCase{"unknown_layout", [](PicturePlanes& p) { p.layout = 4; }, "pixel layout 4"},
        CheckCase{"negative_layout", [](PicturePlanes& p) { p.layout = -1; }, "pixel layout -1"},
        CheckCase{"zero_width", [](PicturePlanes& p) { p.width = 0; }, "dav1d gave an empty picture"},
        CheckCase{"one_row", [](PicturePlanes& p) { p.height = 1; }, "dav1d gave an empty picture"},
        CheckCase{"no_luma", [](PicturePlanes& p) { p.luma = nullptr; }, "dav1d gave an empty picture"},
        CheckCase{"short_luma_stride", [](PicturePlanes& p) { p.luma_stride = 7; }, "dav1d gave an empty picture"},
        CheckCase{"no_cb", [](PicturePlanes& p) { p.cb = nullptr; }, "dav1d gave a picture without chroma"},
        CheckCase{"no_cr", [](PicturePlanes& p) { p.cr = nullptr; }, "dav1d gave a picture without chroma"},
        CheckCase{"short_chroma_stride", [](PicturePlanes& p) { p.chroma_stride = 3; },
                  "dav1d gave a picture without chroma"},
        CheckCase{"odd_width_needs_rounded_up_chroma", [](PicturePlanes& p) { p.width = 7; p.chroma_stride = 3; },
                  "dav1d gave a picture without chroma"}),
    testing::CaseName());

// The counterpart of `no_cb` and `no_cr`: the chroma refusals must not reach the monochrome
// layout. The instantiated suite is registered as `Cases/ComposeChecks`, so this plain test can
// share the name.
TEST(ComposeChecks, MonochromeNeedsNoChroma) {
    OwnedPicture picture(8, 8, LayoutMonochrome);
    Composer composer;
    Frame frame = target(8, 4);
    EXPECT_TRUE(composer.compose(picture.planes, frame).ok());
}

struct MatrixCase {
    const char* name;
    // When false, `code` and `full` must have no effect. The `no_header` case sets them to 6 and
    // true and still expects limited BT.709.
    bool header;
    int code;
    bool full;
    ColourMatrix expected;
};

void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }

class ComposeColourMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(ComposeColourMatrix, FollowsTheSequenceHeader) {
    const MatrixCase& c = GetParam();
    PicturePlanes planes;
    planes.has_sequence_header = c.header;
    planes.matrix_coefficients = c.code;
    planes.full_range = c.full;
    const ColourMatrix m = colour_matrix(planes);
    // The offset and luma scale are compared within a few units in the last place; the chroma
    // factors get an absolute tolerance, as the expected literals are rounded to seven decimals.
    EXPECT_FLOAT_EQ(m.offset, c.expected.offset);
    EXPECT_FLOAT_EQ(m.luma_scale, c.expected.luma_scale);
    EXPECT_NEAR(m.cr_to_r, c.expected.cr_to_r, 1e-6);
    EXPECT_NEAR(m.cb_to_g, c.expected.cb_to_g, 1e-6);
    EXPECT_NEAR(m.cr_to_g, c.expected.cr_to_g, 1e-6);
    EXPECT_NEAR(m.cb_to_b, c.expected.cb_to_b, 1e-6);
}

// Limited range stretches luma by 255 / 219 = 1.1643835 and chroma by 255 / 224, so each limited
// chroma factor is the full-range one times 1.1383929: 1.5748 becomes 1.792741. Change the two
// rows of a standard together.
constexpr ColourMatrix bt709_limited{16, 1.1643835f, 1.792741f, 0.2132486f, 0.5329093f, 2.1124017f};
constexpr ColourMatrix bt709_full{0, 1, 1.5748f, 0.1873243f, 0.4681243f, 1.8556f};
constexpr ColourMatrix bt601_limited{16, 1.1643835f, 1.5960268f, 0.3917623f, 0.8129676f, 2.0172322f};
constexpr ColourMatrix bt601_full{0, 1, 1.402f, 0.3441363f, 0.7141363f, 1.772f};

// Codes 1, 2 and 9 share the BT.709 numbers, and 5 and 6 share the BT.601 ones. Range is chosen
// separately from the code, hence a full-range case for both matrices.
INSTANTIATE_TEST_SUITE_P(Cases, ComposeColourMatrix,
                         ::testing::Values(MatrixCase{"no_header", false, 6, true, bt709_limited},
                                           MatrixCase{"bt709_limited", true, 1, false, bt709_limited},
                                           MatrixCase{"unspecified_is_709", true, 2, false, bt709_limited},
                                           MatrixCase{"bt2020_is_709", true, 9, false, bt709_limited},
                                           MatrixCase{"bt709_full", true, 1, true, bt709_full},
                                           MatrixCase{"bt470bg", true, 5, false, bt601_limited},
                                           MatrixCase{"smpte170m", true, 6, false, bt601_limited},
                                           MatrixCase{"bt601_full", true, 6, true, bt601_full}),
                         testing::CaseName());

// A 4x8 stacked picture at its own size: colour luma in the top rows, the
// opacity below.
TEST(Compose, FullyTransparentPixelsAreZeroWhateverTheColour) {
    OwnedPicture picture(4, 8, Layout444);
    for (int x = 0; x < 4; ++x) {
        for (int row = 0; row < 4; ++row) {
            picture.y(x, row) = 235;
            // Level 17 is the smallest that must show: (17 - 16) * 1.1643835 = 1.16 rounds to
            // alpha 1. Level 0 would be negative and has to clamp to 0, while 235 reaches 255.
            picture.y(x, row + 4) = static_cast<std::uint8_t>(x == 0 ? 0 : x == 1 ? 16 : x == 2 ? 17 : 235);
        }
    }
    // Strong red chroma over bright luma, so any colour left unmultiplied under zero alpha would
    // make the whole pixel differ from 0.
    for (auto& b : picture.cr) b = 240;
    for (ComposePath path : {ComposePath::Scalar, ComposePath::Sse2}) {
        Composer composer(path);
        Frame frame = target(4, 4);
        ASSERT_TRUE(composer.compose(picture.planes, frame).ok());
        for (std::uint32_t y = 0; y < 4; ++y) {
            EXPECT_EQ(pixel_at(frame.pixels, 4, 0, y), 0u);  // alpha luma below black
            EXPECT_EQ(pixel_at(frame.pixels, 4, 1, y), 0u);  // alpha luma at black
            EXPECT_NE(pixel_at(frame.pixels, 4, 2, y) >> 24, 0u);
            EXPECT_EQ(pixel_at(frame.pixels, 4, 3, y) >> 24, 255u);
        }
    }
}

TEST(Compose, MonochromeIsGreyWithAlpha) {
    OwnedPicture picture(4, 4, LayoutMonochrome);
    // Colour: black, mid grey, white, above white; opacity fully opaque but
    // for the last column at half.
    const std::uint8_t colour[4] = {16, 126, 235, 255};
    for (int x = 0; x < 4; ++x) {
        for (int row = 0; row < 2; ++row) {
            picture.y(x, row) = colour[x];
            picture.y(x, row + 2) = x == 3 ? 126 : 235;
        }
    }
    Composer composer;
    Frame frame = target(4, 2);
    ASSERT_TRUE(composer.compose(picture.planes, frame).ok());
    // 126 limited: (126 - 16) * 1.1643835 = 128.08 -> 128.
    EXPECT_EQ(pixel_at(frame.pixels, 4, 0, 0), 0xFF000000u);
    EXPECT_EQ(pixel_at(frame.pixels, 4, 1, 0), 0xFF808080u);
    EXPECT_EQ(pixel_at(frame.pixels, 4, 2, 1), 0xFFFFFFFFu);
    // Half opacity (128.08) times white clamped at 255: 128.08 -> 128.
    EXPECT_EQ(pixel_at(frame.pixels, 4, 3, 1), 0x80808080u);
}

// Each half has 5 / 2 = 2 rows, and opacity is counted from the bottom, starting at row 5 - 2 = 3.
// Starting it at row 2 instead would make the top of the result transparent.
TEST(Compose, OddHeightLeavesTheMiddleRowUnused) {
    // Height 5: colour rows 0-1, row 2 unused, opacity rows 3-4.
    OwnedPicture picture(2, 5, LayoutMonochrome);
    for (int x = 0; x < 2; ++x) {
        picture.y(x, 0) = 235;
        picture.y(x, 1) = 235;
        picture.y(x, 2) = 16;  // would show as black and transparent if used
        picture.y(x, 3) = 235;
        picture.y(x, 4) = 235;
    }
    Composer composer;
    Frame frame = target(2, 2);
    ASSERT_TRUE(composer.compose(picture.planes, frame).ok());
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 2; ++x) EXPECT_EQ(pixel_at(frame.pixels, 2, x, y), 0xFFFFFFFFu);
    }
}

TEST(Compose, OwnWidthCopiesColumnsAndScalesRows) {
    // At the picture's own width every column keeps its level; the height
    // is doubled, so rows are interpolated.
    OwnedPicture picture(3, 4, LayoutMonochrome);
    // Neighbouring columns differ, so any mixing across columns would lift the black or lower the
    // white checked in row 0. The middle column is equal in both rows and must stay constant
    // whatever the row weights.
    const std::uint8_t levels[2][3] = {{16, 100, 235}, {235, 100, 16}};
    for (int x = 0; x < 3; ++x) {
        picture.y(x, 0) = levels[0][x];
        picture.y(x, 1) = levels[1][x];
        picture.y(x, 2) = 235;
        picture.y(x, 3) = 235;
    }
    Composer composer;
    Frame frame = target(3, 4);
    ASSERT_TRUE(composer.compose(picture.planes, frame).ok());
    // Row 0 of 4 from 2 source rows is source row 0 alone (clamped).
    EXPECT_EQ(pixel_at(frame.pixels, 3, 0, 0) & 0xFF, 0u);
    EXPECT_EQ(pixel_at(frame.pixels, 3, 2, 0) & 0xFF, 255u);
    // Row 1 is 3/4 of row 0 and 1/4 of row 1: level 16*0.75 + 235*0.25 = 70.75.
    const auto expected = static_cast<std::uint32_t>((70.75f - 16) * 1.1643835f + 0.5f);
    // Here 54.75 * 1.1643835 = 63.75, which rounds to 64. Opacity is full in both rows, so the
    // multiplication leaves the colour as it is.
    EXPECT_EQ(pixel_at(frame.pixels, 3, 0, 1) & 0xFF, expected);
    EXPECT_EQ(pixel_at(frame.pixels, 3, 1, 1) & 0xFF, pixel_at(frame.pixels, 3, 1, 3) & 0xFF);
}

TEST(Compose, ColourIsMultipliedByTheUnroundedAlpha) {
    // Full range: alpha 100 gives a = 100 * 0.003921569; pure red 255 at
    // v = 255 - 128 = 127 clamps to 255, so R = round(255 * a) = 100, and
    // blue saturates low to 0.
    OwnedPicture picture(4, 4, Layout444);
    // The range flag counts only with a sequence header. Without this line the picture would be
    // read as limited range and alpha 100 would come out as 98.
    picture.planes.has_sequence_header = true;
    picture.planes.full_range = true;
    for (int x = 0; x < 4; ++x) {
        picture.y(x, 0) = picture.y(x, 1) = 128;
        picture.y(x, 2) = picture.y(x, 3) = 100;
    }
    for (auto& b : picture.cr) b = 255;
    for (auto& b : picture.cb) b = 128;
    Composer composer;
    Frame frame = target(4, 2);
    ASSERT_TRUE(composer.compose(picture.planes, frame).ok());
    const std::uint32_t p = pixel_at(frame.pixels, 4, 0, 0);
    EXPECT_EQ(p >> 24, 100u);
    // Before clamping, red is 128 + 1.5748 * 127 = 328. Multiplying that by the opacity first
    // would give 129, so 100 shows that the clamp precedes the multiplication.
    EXPECT_EQ((p >> 16) & 0xFF, 100u);
    // Unspecified matrix, so BT.709: G = 128 - 0.4681243 * 127 = 68.55,
    // times a = 26.88 -> 27.
    EXPECT_EQ((p >> 8) & 0xFF, 27u);
    EXPECT_EQ(p & 0xFF, 50u);  // B = 128 * 0.392 = 50.2
}

TEST(Compose, ReusedFrameOfAnotherSizeIsResized) {
    OwnedPicture picture(8, 8, Layout420);
    Composer composer;
    Frame frame = target(5, 3);
    // Seven stale bytes match neither the old nor the new geometry, so the size has to be derived
    // from width and height: 5 * 3 pixels of 4 bytes, 60 in all.
    frame.pixels.assign(7, 0xAB);
    ASSERT_TRUE(composer.compose(picture.planes, frame).ok());
    EXPECT_EQ(frame.pixels.size(), 5u * 3u * 4u);
}

}  // namespace
}  // namespace torva::media
