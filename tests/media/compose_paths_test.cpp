// The SSE2 path against the scalar reference, in the manner of dav1d's
// checkasm: random input of many shapes, and the two must agree bit for bit
// except where the SSE2 conversion rounds an exact half to even.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "media/video/compose_kernels.h"
#include "media/video/composer.h"
#include "media/video/resample_filter.h"
#include "test_pictures.h"

namespace torva::media {
namespace {

using testing::OwnedPicture;

class ComposePaths : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_sse2_kernels()) GTEST_SKIP() << "this build has no SSE2 path";
    }
    std::mt19937 random{20240601};
};

TEST_F(ComposePaths, VerticalPassIsBitExact) {
    std::uniform_int_distribution<std::uint32_t> width_of(1, 70), taps_of(1, 9), rows_of(1, 12);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    for (int round = 0; round < 400; ++round) {
        const std::uint32_t width = width_of(random);
        const std::uint32_t rows = rows_of(random);
        const std::ptrdiff_t stride = width + random() % 17;
        std::vector<std::uint8_t> plane(static_cast<std::size_t>(stride) * rows);
        for (auto& b : plane) b = static_cast<std::uint8_t>(byte(random));
        const std::uint32_t taps = taps_of(random);
        std::vector<std::uint32_t> indices(taps);
        std::vector<float> weights(taps);
        for (std::uint32_t k = 0; k < taps; ++k) {
            indices[k] = static_cast<std::uint32_t>(random() % rows);
            weights[k] = k % 4 == 3 ? 0.0f : weight(random);
        }
        std::vector<float> scalar(width), sse2(width);
        vertical_pass_scalar(plane.data(), stride, indices.data(), weights.data(), taps, width, scalar.data());
        vertical_pass_sse2(plane.data(), stride, indices.data(), weights.data(), taps, width, sse2.data());
        ASSERT_EQ(std::memcmp(scalar.data(), sse2.data(), width * sizeof(float)), 0)
            << "width " << width << ", taps " << taps;
    }
}

TEST_F(ComposePaths, HorizontalPassIsBitExact) {
    std::uniform_int_distribution<std::uint32_t> length(1, 90);
    std::uniform_real_distribution<float> value(0.0f, 255.0f);
    for (int round = 0; round < 400; ++round) {
        const std::uint32_t source = length(random);
        const std::uint32_t destination = length(random);
        const ResampleFilter filter = make_resample_filter(source, destination);
        const LaneTaps lanes = lane_taps(filter, destination);
        std::vector<float> a(source), b(source);
        for (std::uint32_t i = 0; i < source; ++i) {
            a[i] = value(random);
            b[i] = value(random);
        }
        std::vector<float> ref_a(destination), ref_b(destination), sse_a(destination), sse_b(destination), one(destination);
        horizontal_pass_pair(a.data(), b.data(), filter, destination, ref_a.data(), ref_b.data());
        horizontal_pass_pair_sse2(a.data(), b.data(), filter, lanes, destination, sse_a.data(), sse_b.data());
        ASSERT_EQ(std::memcmp(ref_a.data(), sse_a.data(), destination * sizeof(float)), 0) << source << " -> " << destination;
        ASSERT_EQ(std::memcmp(ref_b.data(), sse_b.data(), destination * sizeof(float)), 0) << source << " -> " << destination;
        // The pair is the single pass done twice.
        horizontal_pass(b.data(), filter, destination, one.data());
        ASSERT_EQ(std::memcmp(ref_b.data(), one.data(), destination * sizeof(float)), 0) << source << " -> " << destination;
    }
}

// The reference's rounding of one channel, recomputed here from the same
// float operations, tells whether a difference is an exact half.
bool exact_half_somewhere(float luma, float alpha, float cb, float cr, const ColourMatrix& m) {
    const float opacity = std::fmin(std::fmax((alpha - m.offset) * m.luma_scale, 0.0f), 255.0f);
    const float a = opacity * 0.003921569f;
    const float y = (luma - m.offset) * m.luma_scale;
    const float u = cb - 128.0f;
    const float v = cr - 128.0f;
    const float r = std::fmin(std::fmax(y + m.cr_to_r * v, 0.0f), 255.0f);
    const float g = std::fmin(std::fmax(y - m.cb_to_g * u - m.cr_to_g * v, 0.0f), 255.0f);
    const float b = std::fmin(std::fmax(y + m.cb_to_b * u, 0.0f), 255.0f);
    for (float value : {opacity, r * a, g * a, b * a}) {
        if (value - std::floor(value) == 0.5f) return true;
    }
    return false;
}

TEST_F(ComposePaths, PixelConversionDiffersOnlyOnExactHalves) {
    const ColourMatrix matrices[] = {{16, 1.1643835f, 1.792741f, 0.2132486f, 0.5329093f, 2.1124017f},
                                     {0, 1, 1.402f, 0.3441363f, 0.7141363f, 1.772f}};
    std::uniform_real_distribution<float> level(-20.0f, 280.0f);
    std::uniform_int_distribution<int> whole(0, 255);
    int halves = 0;
    for (int round = 0; round < 300; ++round) {
        // Every third round is full range with opacity levels of exactly
        // n + 0.5, where the two roundings must part for even n.
        const bool halves_round = round % 3 == 0;
        const ColourMatrix& m = halves_round ? matrices[1] : matrices[round % 2];
        const std::uint32_t count = 1 + static_cast<std::uint32_t>(random() % 37);
        std::vector<float> luma(count), alpha(count), cb(count), cr(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            luma[i] = level(random);
            alpha[i] = halves_round ? static_cast<float>(whole(random) % 255) + 0.5f : level(random);
            cb[i] = level(random);
            cr[i] = level(random);
        }
        std::vector<std::uint8_t> scalar(count * 4), sse2(count * 4);
        convert_pixels_scalar(luma.data(), alpha.data(), cb.data(), cr.data(), count, m, scalar.data());
        convert_pixels_sse2(luma.data(), alpha.data(), cb.data(), cr.data(), count, m, sse2.data());
        for (std::uint32_t i = 0; i < count; ++i) {
            if (std::memcmp(&scalar[4 * i], &sse2[4 * i], 4) == 0) continue;
            ASSERT_TRUE(exact_half_somewhere(luma[i], alpha[i], cb[i], cr[i], m)) << "pixel " << i << " of round " << round;
            for (int c = 0; c < 4; ++c) EXPECT_LE(std::abs(scalar[4 * i + c] - sse2[4 * i + c]), 1);
            ++halves;
        }
    }
    EXPECT_GT(halves, 0) << "the exact halves were never exercised";
}

TEST_F(ComposePaths, WholePicturesAgree) {
    const int layouts[] = {LayoutMonochrome, Layout420, Layout422, Layout444};
    std::uniform_int_distribution<std::int64_t> width_of(1, 48), height_of(2, 60);
    std::uniform_int_distribution<std::uint32_t> target_of(1, 64);
    std::size_t differing = 0, compared = 0;
    for (int round = 0; round < 240; ++round) {
        const int layout = layouts[round % 4];
        OwnedPicture picture(width_of(random), height_of(random), layout, random() % 5);
        picture.randomise(random);
        picture.planes.has_sequence_header = round % 5 != 0;
        picture.planes.matrix_coefficients = round % 3 == 0 ? 6 : 1;
        picture.planes.full_range = round % 2 == 0;
        // Own size every few rounds so that the identity pass is covered.
        const bool own = round % 6 == 0;
        const std::uint32_t tw = own ? static_cast<std::uint32_t>(picture.planes.width) : target_of(random);
        const std::uint32_t th = own ? static_cast<std::uint32_t>(picture.planes.height / 2) : target_of(random);

        Composer scalar(ComposePath::Scalar), sse2(ComposePath::Sse2);
        Frame a, b;
        a.width = b.width = tw;
        a.height = b.height = th;
        ASSERT_TRUE(scalar.compose(picture.planes, a).ok());
        ASSERT_TRUE(sse2.compose(picture.planes, b).ok());
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        for (std::size_t i = 0; i < a.pixels.size(); ++i) {
            const int d = std::abs(a.pixels[i] - b.pixels[i]);
            ASSERT_LE(d, 1) << "round " << round << " byte " << i;
            differing += d != 0;
        }
        compared += a.pixels.size();
    }
    // Exact halves are rare on random pictures.
    EXPECT_LT(differing * 1000, compared);
}

}  // namespace
}  // namespace torva::media
