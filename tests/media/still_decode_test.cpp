// Stills: PNG files of every kind decoded and scaled into premultiplied BGRA.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "fixture_files.h"
#include "media/still/still_decode.h"
#include "test_pictures.h"

namespace torva::media {
namespace {

using testing::pixel_at;

using testing::load_still_fixture;

// A PNG of just a signature and an IHDR, enough for the header checks.
std::vector<std::uint8_t> header_only(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type) {
    // The eight signature bytes, then the IHDR chunk's length and type. The length is 13,
    // big-endian: two 4-byte sizes and the five single bytes added below.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    // Bit depth 8, the colour type, then compression, filter and interlace methods, all 0. The
    // cases below pass colour type 6, which is RGBA.
    for (std::uint8_t b : {std::uint8_t{8}, colour_type, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}}) png.push_back(b);
    // A PNG chunk's CRC covers its type and data but not its length. It therefore starts at 8 + 4
    // = 12 and runs over 4 + 13 = 17 bytes, and has to be taken before the CRC itself is appended.
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(crc >> shift));
    return png;
}

// The transparent red has to come out as 0, not 0x00FF0000: premultiplying by alpha 0 removes the
// colour.
TEST(StillDecode, OneBitPaletteWithTransparencyIsExpanded) {
    const auto still = decode_still(load_still_fixture("palette-1bit-trns.png"), 5, 3);
    ASSERT_TRUE(still.ok()) << still.error();
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 5; ++x) {
            // Colour 0 is transparent red, colour 1 opaque blue.
            EXPECT_EQ(pixel_at(still->pixels, 5, x, y), (x + y) % 2 ? 0xFF0000FFu : 0u) << x << "," << y;
        }
    }
}

// Drawn at its own 2x2 size, so each pixel can be compared exactly. Premultiplying shows in the
// half-transparent red: 255 * 128 / 255 = 128, so red and alpha are both 0x80.
TEST(StillDecode, SixteenBitRgbaKeepsTheHighByte) {
    const auto still = decode_still(load_still_fixture("rgba-16bit.png"), 2, 2);
    ASSERT_TRUE(still.ok()) << still.error();
    EXPECT_EQ(pixel_at(still->pixels, 2, 0, 0), 0xFF1280FFu);  // R 0x12, G 0x80, B 0xFF, opaque
    EXPECT_EQ(pixel_at(still->pixels, 2, 1, 0), 0x80800000u);  // red at 128/255
    EXPECT_EQ(pixel_at(still->pixels, 2, 0, 1), 0u);
    EXPECT_EQ(pixel_at(still->pixels, 2, 1, 1), 0x40404040u);  // white at 64/255
}

TEST(StillDecode, OwnSizeChangesNothingButRounding) {
    const auto still = decode_still(load_still_fixture("rgba-hidden-colour.png"), 4, 4);
    ASSERT_TRUE(still.ok()) << still.error();
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            const std::uint32_t p = pixel_at(still->pixels, 4, x, y);
            if (x == 0) {
                EXPECT_EQ(p, 0u) << "alpha 0 keeps no colour, row " << y;
                continue;
            }
            // Alpha rises by 85 a row: 0, 85, 170, 255. At x = 1, y = 2 the colour (10, 120, 215)
            // with alpha 170 should become about (7, 80, 143).
            const double a = 85.0 * y;
            const double rgb[3] = {10.0 * x, 60.0 * y, 255.0 - 40.0 * x};
            EXPECT_EQ(p >> 24, static_cast<std::uint32_t>(a));
            for (int c = 0; c < 3; ++c) {
                const auto expected = static_cast<std::uint32_t>(rgb[c] * a / 255.0 + 0.5);
                // Shifts of 16, 8 and 0 pick red, green and blue out of pixel_at's value. One step
                // of difference is allowed for rounding.
                EXPECT_NEAR(static_cast<double>((p >> (16 - 8 * c)) & 0xFF), expected, 1.0) << x << "," << y;
            }
        }
    }
}

TEST(StillDecode, ScalingAveragesPremultipliedColour) {
    // The 2x2 16-bit picture to one pixel: the tent over two pixels each
    // way is an even average of the four premultiplied pixels.
    const auto still = decode_still(load_still_fixture("rgba-16bit.png"), 1, 1);
    ASSERT_TRUE(still.ok()) << still.error();
    const std::uint32_t p = pixel_at(still->pixels, 1, 0, 0);
    // The alphas average to 111.75, which rounds to 112. Red is averaged after premultiplying, so
    // the hidden pixel adds 0 and the white one 64: (18 + 128 + 0 + 64) / 4 = 52.5, expected as
    // 53.
    EXPECT_EQ(p >> 24, static_cast<std::uint32_t>((255 + 128 + 0 + 64) / 4.0 + 0.5));
    EXPECT_EQ((p >> 16) & 0xFF, static_cast<std::uint32_t>((18 + 128 + 0 + 64) / 4.0 + 0.5));
    EXPECT_LE(p & 0xFF, p >> 24);
}

TEST(StillDecode, EnlargingStretchesEachAxisOnItsOwn) {
    // A 5x3 picture drawn at 10x1 doubles in width while its height shrinks to a third, so the two
    // axes need separate filters. The result is 10 * 1 * 4 = 40 bytes.
    const auto still = decode_still(load_still_fixture("palette-1bit-trns.png"), 10, 1);
    ASSERT_TRUE(still.ok()) << still.error();
    EXPECT_EQ(still->width, 10u);
    EXPECT_EQ(still->height, 1u);
    EXPECT_EQ(still->pixels.size(), 40u);
    for (std::uint32_t x = 0; x < 10; ++x) {
        const std::uint32_t p = pixel_at(still->pixels, 10, x, 0);
        // Premultiplied colour cannot exceed its alpha. Blue is the channel to test, since the
        // only visible colour in this palette is blue.
        EXPECT_LE(p & 0xFF, p >> 24) << "colour above alpha at " << x;
    }
}

struct MessageCase {
    const char* name;
    std::vector<std::uint8_t> file;
    std::uint32_t width, height;
    std::string message;  // a prefix when it ends in ": "
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class StillMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(StillMessages, RefuseWithTheMessage) {
    const MessageCase& c = GetParam();
    const auto still = decode_still(c.file, c.width, c.height);
    ASSERT_FALSE(still.ok());
    // A message ending in ": " is followed by details whose wording the test leaves open. The
    // error then has to start with the prefix (rfind at position 0) and have something after it;
    // other messages have to match in full.
    if (c.message.size() >= 2 && c.message.compare(c.message.size() - 2, 2, ": ") == 0) {
        EXPECT_EQ(still.error().rfind(c.message, 0), 0u) << still.error();
        EXPECT_GT(still.error().size(), c.message.size());
    } else {
        EXPECT_EQ(still.error(), c.message);
    }
}

// Two header-only files show the order of the checks: 20000x20000 is refused for its size before
// the image data is needed, while 4x4 passes the header checks and fails only in decoding.
INSTANTIATE_TEST_SUITE_P(
    Cases, StillMessages,
    ::testing::Values(MessageCase{"empty_picture", load_still_fixture("empty-0x0.png"), 4, 4, "the PNG is empty"},
                      MessageCase{"zero_width_header", header_only(0, 5, 6), 4, 4, "the PNG is empty"},
                      MessageCase{"no_bytes", {}, 4, 4, "not a PNG: "},
                      MessageCase{"text", {'h', 'e', 'l', 'l', 'o'}, 4, 4, "not a PNG: "},
                      MessageCase{"too_large", header_only(20000, 20000, 6), 4, 4, "the PNG is too large"},
                      MessageCase{"header_without_image", header_only(4, 4, 6), 4, 4, "the PNG could not be decoded: "},
                      MessageCase{"target_width_zero", load_still_fixture("rgba-16bit.png"), 0, 4, "cannot draw at 0x4"}),
    testing::CaseName());

}  // namespace
}  // namespace torva::media
