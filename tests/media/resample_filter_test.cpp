// The tent filter's taps, weights, padding and identity flag.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "case_name.h"
#include "media/video/resample_filter.h"

namespace torva::media {
namespace {

struct FilterCase {
    const char* name;
    std::uint32_t source, destination, offset;
    std::uint32_t taps;
    // True only when resampling would change nothing: 5 to 5 at offset 0 expects it, but 5 to 5 at
    // offset 7 does not, although it too has a single tap of weight 1.
    bool identity;
    // The taps of the first destination index.
    std::vector<std::uint32_t> first_indices;
    std::vector<float> first_weights;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of its bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class VideoResampleFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(VideoResampleFilter, HasTheTapsOfATent) {
    const FilterCase& c = GetParam();
    const ResampleFilter filter = make_resample_filter(c.source, c.destination, c.offset);
    // The sizes the filter should have worked with: zero counts as one, so the length and range
    // checks below hold for the zero cases too.
    const std::uint32_t destination = c.destination == 0 ? 1 : c.destination;
    const std::uint32_t source = c.source == 0 ? 1 : c.source;
    EXPECT_EQ(filter.taps, c.taps);
    EXPECT_EQ(filter.identity, c.identity);
    ASSERT_EQ(filter.indices.size(), std::size_t{destination} * filter.taps);
    ASSERT_EQ(filter.weights.size(), filter.indices.size());
    for (std::uint32_t k = 0; k < filter.taps; ++k) {
        EXPECT_EQ(filter.indices[k], c.first_indices[k]) << "tap " << k;
        EXPECT_FLOAT_EQ(filter.weights[k], c.first_weights[k]) << "tap " << k;
    }
    // The taps of destination index i are stored in one run starting at i * taps. Padding taps
    // have to point inside the source range as well, and weights that add up to 1 keep an even
    // input at its level.
    for (std::uint32_t i = 0; i < destination; ++i) {
        double sum = 0;
        for (std::uint32_t k = 0; k < filter.taps; ++k) {
            const std::uint32_t index = filter.indices[i * filter.taps + k];
            EXPECT_GE(index, c.offset);
            EXPECT_LT(index, c.offset + source);
            sum += filter.weights[i * filter.taps + k];
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << "index " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoResampleFilter,
    ::testing::Values(
        FilterCase{"same_size", 5, 5, 0, 1, true, {0}, {1.0f}},
        FilterCase{"same_size_with_offset_is_no_identity", 5, 5, 7, 1, false, {7}, {1.0f}},
        // Doubling: centre of index 0 is -0.25, so index 0 is clamped and
        // folded into one tap, padded with a weightless copy.
        FilterCase{"enlarge_two_to_four", 2, 4, 0, 2, false, {0, 0}, {1.0f, 0.0f}},
        // Halving: centre 0.5, support 2: j = -1..2 give 0.25, 0.75, 0.75, 0.25
        // with -1 folded into 0.
        FilterCase{"shrink_four_to_two", 4, 2, 0, 3, false, {0, 1, 2}, {0.5f, 0.375f, 0.125f}},
        FilterCase{"zero_source_is_one", 0, 3, 0, 1, false, {0}, {1.0f}},
        FilterCase{"zero_destination_is_one", 3, 0, 0, 3, false, {0, 1, 2}, {2.0f / 6, 2.0f / 6, 2.0f / 6}},
        FilterCase{"offset_moves_every_index", 4, 2, 10, 3, false, {10, 11, 12}, {0.5f, 0.375f, 0.125f}}),
    testing::CaseName());

TEST(VideoResampleFilter, EnlargingInterpolatesBetweenNeighbours) {
    // 4 -> 8: index 3 has centre 1.25 and taps 1 (0.75) and 2 (0.25).
    const ResampleFilter filter = make_resample_filter(4, 8);
    // Index 3 has its taps at entries 3 * 2 = 6 and 7, so the fixed subscripts below are right
    // only with two taps.
    ASSERT_EQ(filter.taps, 2u);
    EXPECT_EQ(filter.indices[6], 1u);
    EXPECT_FLOAT_EQ(filter.weights[6], 0.75f);
    EXPECT_EQ(filter.indices[7], 2u);
    EXPECT_FLOAT_EQ(filter.weights[7], 0.25f);
}

// The centre is 60000 / 2 - 0.5 = 29999.5 and the tent reaches 60000 each way, past both ends.
// What falls outside is folded into the edge taps, which leaves one tap for each source index.
TEST(VideoResampleFilter, ShrinkingALongAxisToOneAveragesAll) {
    const ResampleFilter filter = make_resample_filter(60000, 1);
    EXPECT_EQ(filter.taps, 60000u);
    EXPECT_FALSE(filter.identity);
    // Symmetric tent around the middle.
    EXPECT_FLOAT_EQ(filter.weights[0], filter.weights[59999]);
}

}  // namespace
}  // namespace torva::media
