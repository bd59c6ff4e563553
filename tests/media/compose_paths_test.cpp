// The SSE2 kernels against the reference kernels, in the manner of dav1d's
// checkasm: random input of many shapes, and the two must agree bit for bit,
// exact halves of the rounding included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "media/video/compose_kernels.h"
#include "media/video/resample_filter.h"

namespace torva::media {
namespace {

const ComposeKernels& reference = scalar_kernels();

class ComposeKernelsAgree : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sse2_kernels()) GTEST_SKIP() << "this build has no SSE2 path";
    }
    const ComposeKernels& sse2 = *sse2_kernels();
    std::mt19937 random{20240601};

    std::vector<float> levels(std::size_t count, float low = 0.0f, float high = 255.0f) {
        std::uniform_real_distribution<float> level(low, high);
        std::vector<float> out(count);
        for (float& v : out) v = level(random);
        return out;
    }
};

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST_F(ComposeKernelsAgree, VerticalPass) {
    std::uniform_int_distribution<std::uint32_t> width_of(1, 90), taps_of(1, 20), rows_of(1, 40);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    for (int round = 0; round < 600; ++round) {
        const std::uint32_t width = width_of(random);
        const std::uint32_t rows = rows_of(random);
        const std::ptrdiff_t stride = width + random() % 17;
        std::vector<std::uint8_t> plane(static_cast<std::size_t>(stride) * rows);
        for (auto& b : plane) b = static_cast<std::uint8_t>(byte(random));
        // Neighbouring rows as a tent filter reads them, or (every third
        // round) anywhere in the plane, which takes the direct path.
        const std::uint32_t taps = taps_of(random);
        std::vector<std::uint32_t> indices(4 * taps);
        std::vector<float> weights(4 * taps);
        const std::uint32_t base = static_cast<std::uint32_t>(random() % rows);
        for (std::size_t t = 0; t < indices.size(); ++t) {
            indices[t] = round % 3 == 0 ? static_cast<std::uint32_t>(random() % rows)
                                        : std::min<std::uint32_t>(rows - 1, base + static_cast<std::uint32_t>(random() % 6));
            weights[t] = t % 4 == 3 ? 0.0f : weight(random);
        }
        std::vector<float> a(4 * width), b(4 * width);
        reference.vertical(plane.data(), stride, indices.data(), weights.data(), taps, width, a.data());
        sse2.vertical(plane.data(), stride, indices.data(), weights.data(), taps, width, b.data());
        ASSERT_TRUE(same_bits(a, b)) << "width " << width << ", taps " << taps << ", round " << round;
    }
}

TEST_F(ComposeKernelsAgree, HorizontalPass) {
    std::uniform_int_distribution<std::uint32_t> length(1, 120);
    for (int round = 0; round < 600; ++round) {
        const std::uint32_t source = length(random), destination = length(random);
        const HorizontalTaps taps = horizontal_taps(make_resample_filter(source, destination), destination);
        const std::vector<float> in = levels(4 * source);
        const std::uint32_t first = static_cast<std::uint32_t>(random() % destination);
        const std::uint32_t count = 1 + static_cast<std::uint32_t>(random() % (destination - first));
        std::vector<float> a(4 * destination, -1.0f), b(a);
        reference.horizontal(in.data(), taps, first, count, a.data());
        sse2.horizontal(in.data(), taps, first, count, b.data());
        ASSERT_TRUE(same_bits(a, b)) << source << " -> " << destination << ", " << count << " from " << first;
    }
}

// Full range makes the opacity the alpha level itself, so levels of exactly
// n + 0.5 reach the rounding as halves: rounding them to even instead of up
// (as the conversion instruction does by default) changes every even n.
TEST_F(ComposeKernelsAgree, PixelsRoundHalvesUpAsTheReference) {
    const ColourMatrix full{0, 1, 1.402f, 0.3441363f, 0.7141363f, 1.772f};
    const ColourMatrix limited{16, 1.1643835f, 1.792741f, 0.2132486f, 0.5329093f, 2.1124017f};
    std::uniform_int_distribution<int> whole(0, 254);
    for (int round = 0; round < 400; ++round) {
        const std::uint32_t source = 1 + static_cast<std::uint32_t>(random() % 60);
        const std::uint32_t destination = 1 + static_cast<std::uint32_t>(random() % 60);
        const std::uint32_t chroma_source = 1 + source / 2;
        const HorizontalTaps luma = horizontal_taps(make_resample_filter(source, destination), destination);
        const HorizontalTaps chroma = horizontal_taps(make_resample_filter(chroma_source, destination), destination);
        const bool halves = round % 2 == 0;
        // Opacity already at target width, or (every third round) as column
        // sums that the kernel filters with the luma taps.
        const bool filtered = round % 3 != 1;
        std::vector<float> alpha = levels(4 * (filtered ? destination : source), -20.0f, 280.0f);
        if (halves && filtered) {
            for (float& a : alpha) a = static_cast<float>(whole(random)) + 0.5f;
        }
        const std::vector<float> y = levels(4 * source, -20.0f, 280.0f);
        const std::vector<float> cb = levels(4 * chroma_source), cr = levels(4 * chroma_source);
        const std::uint32_t rows = 1 + static_cast<std::uint32_t>(random() % 4);
        const bool grey = round % 5 == 0;
        std::vector<std::uint8_t> a(destination * 4 * 4, 0xEE), b(a);
        RowGroup group{y.data(), alpha.data(), filtered, grey ? nullptr : cb.data(), grey ? nullptr : cr.data(),
                       rows, a.data(), destination * 4};
        const std::uint32_t clear_a = reference.compose(group, luma, chroma, halves ? full : limited, 0, destination);
        group.out = b.data();
        const std::uint32_t clear_b = sse2.compose(group, luma, chroma, halves ? full : limited, 0, destination);
        ASSERT_EQ(clear_a, clear_b);
        ASSERT_EQ(a, b) << source << " -> " << destination << ", rows " << rows << ", round " << round;
    }
}

// Sums of three taps whose order decides the last bit: 1 + 2^-24 + 2^-24 is
// 1 added up from the front (each small term is lost against 1) but
// 1 + 2^-23 from the back or with the two small terms added first. A kernel
// that changes the order of its tap sums gives different bits here.
constexpr float tiny = 1.0f / 16777216.0f;

float front_to_back(float w0, float x0, float w1, float x1, float w2, float x2) {
    float sum = 0.0f;
    sum += w0 * x0;
    sum += w1 * x1;
    sum += w2 * x2;
    return sum;
}

TEST_F(ComposeKernelsAgree, VerticalTapOrderIsKept) {
    // Three rows of 1 with weights 1, 2^-24, 2^-24 in every column.
    const std::uint32_t width = 37;
    const std::vector<std::uint8_t> plane(3 * width, 1);
    const std::vector<std::uint32_t> one_lane = {0, 1, 2};
    const std::vector<float> one_weights = {1.0f, tiny, tiny};
    ASSERT_NE(front_to_back(1, 1, tiny, 1, tiny, 1), front_to_back(tiny, 1, tiny, 1, 1, 1))
        << "the case no longer depends on the order";
    std::vector<std::uint32_t> indices;
    std::vector<float> weights;
    for (int lane = 0; lane < 4; ++lane) {
        indices.insert(indices.end(), one_lane.begin(), one_lane.end());
        weights.insert(weights.end(), one_weights.begin(), one_weights.end());
    }
    std::vector<float> a(4 * width), b(4 * width);
    reference.vertical(plane.data(), width, indices.data(), weights.data(), 3, width, a.data());
    sse2.vertical(plane.data(), width, indices.data(), weights.data(), 3, width, b.data());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], 1.0f) << "the reference sums from the first tap, column " << i / 4;
    ASSERT_TRUE(same_bits(a, b));
}

TEST_F(ComposeKernelsAgree, HorizontalTapOrderIsKept) {
    // Every destination reads sources 0, 1, 2 with weights 1, 2^-24, 2^-24.
    const std::uint32_t destination = 9;
    HorizontalTaps taps = horizontal_taps(make_resample_filter(3, destination), destination);
    taps.taps = 3;
    taps.identity = false;
    taps.indices.clear();
    taps.weights.clear();
    taps.broadcast.clear();
    for (std::uint32_t i = 0; i < destination; ++i) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            const float w = k == 0 ? 1.0f : tiny;
            taps.indices.push_back(k);
            taps.weights.push_back(w);
            taps.broadcast.insert(taps.broadcast.end(), 4, w);
        }
    }
    const std::vector<float> in(12, 1.0f);
    std::vector<float> a(4 * destination), b(4 * destination);
    reference.horizontal(in.data(), taps, 0, destination, a.data());
    sse2.horizontal(in.data(), taps, 0, destination, b.data());
    for (float v : a) ASSERT_EQ(v, 1.0f) << "the reference sums from the first tap";
    ASSERT_NE(front_to_back(tiny, 1, tiny, 1, 1, 1), 1.0f) << "the case no longer depends on the order";
    ASSERT_TRUE(same_bits(a, b));
}

// The same through the pixels: a colour luma of base + x * 2^-24 + x * 2^-24,
// each small term half a unit in the last place of base (whose last bit is
// 0), stays base from the front but is base plus one unit from the back.
// The search finds a base and an opacity where that unit moves a colour byte
// across its rounding.
TEST_F(ComposeKernelsAgree, PixelTapOrderIsKept) {
    const ColourMatrix full{0, 1, 1.402f, 0.3441363f, 0.7141363f, 1.772f};
    const auto even = [](float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return (bits & 1) == 0;
    };
    float base = 0, opacity = 0, small = 0;
    for (int o = 1; o < 256 && opacity == 0; ++o) {
        const float a = static_cast<float>(o) * 0.003921569f;
        for (int m = 0; m < 255 && opacity == 0; ++m) {
            // From a few units below the level that rounds to m + 1.
            float candidate = static_cast<float>((m + 0.5) / a);
            for (int step = 0; step < 8; ++step) candidate = std::nextafter(candidate, 0.0f);
            for (int step = 0; step < 16 && candidate < 255 && opacity == 0; ++step) {
                candidate = std::nextafter(candidate, 256.0f);
                const float next = std::nextafter(candidate, 256.0f);
                if (candidate < 1 || !even(candidate)) continue;
                if (convert_pixel(candidate, static_cast<float>(o), 128, 128, full) !=
                    convert_pixel(next, static_cast<float>(o), 128, 128, full)) {
                    base = candidate;
                    opacity = static_cast<float>(o);
                    small = (next - candidate) * 8388608.0f;
                }
            }
        }
    }
    ASSERT_NE(opacity, 0.0f) << "no level where the order of the taps shows";
    ASSERT_EQ(front_to_back(1, base, tiny, small, tiny, small), base);
    ASSERT_EQ(front_to_back(tiny, small, tiny, small, 1, base), std::nextafter(base, 256.0f));

    const std::uint32_t destination = 7;
    HorizontalTaps luma = horizontal_taps(make_resample_filter(3, destination), destination);
    luma.taps = 3;
    luma.identity = false;
    luma.indices.clear();
    luma.weights.clear();
    luma.broadcast.clear();
    for (std::uint32_t i = 0; i < destination; ++i) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            const float w = k == 0 ? 1.0f : tiny;
            luma.indices.push_back(k);
            luma.weights.push_back(w);
            luma.broadcast.insert(luma.broadcast.end(), 4, w);
        }
    }
    const HorizontalTaps chroma;
    const std::vector<float> y = {base, base, base, base, small, small, small, small, small, small, small, small};
    const std::vector<float> alpha(4 * destination, opacity);
    std::vector<std::uint8_t> a(destination * 4 * 4), b(a);
    RowGroup group{y.data(), alpha.data(), true, nullptr, nullptr, 4, a.data(), destination * 4};
    (void)reference.compose(group, luma, chroma, full, 0, destination);
    group.out = b.data();
    (void)sse2.compose(group, luma, chroma, full, 0, destination);
    const std::uint32_t expected = convert_pixel(base, opacity, 128, 128, full);
    for (std::size_t i = 0; i < a.size(); i += 4) {
        std::uint32_t pixel;
        std::memcpy(&pixel, &a[i], 4);
        ASSERT_EQ(pixel, expected) << "the reference sums from the first tap";
    }
    ASSERT_EQ(a, b);
}

}  // namespace
}  // namespace torva::media
