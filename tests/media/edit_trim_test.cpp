/*
 * Checks how edit_frame_range turns an edit list into a half-open range of sound frames. The start
 * comes from a media time in track ticks and the length from a segment duration in movie ticks;
 * both are scaled to the sample rate and capped at the frame count. Each row of one table feeds a
 * single call, and its name is printed when either end differs.
 */
#include "media/sound/edit_trim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace torva::media {
namespace {

TEST(MediaEditTrim, FrameRanges) {
    constexpr auto max_u64 = std::numeric_limits<std::uint64_t>::max();
    constexpr auto max_i64 = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::vector<EditEntry> edits;
        std::uint32_t track_timescale;
        std::uint32_t movie_timescale;
        std::uint32_t rate;
        std::size_t frames;
        std::size_t start;
        std::size_t end;
    };
    // Priming, traced: 1024 ticks at 48000 is frame 1024, and 50 / 1000 s at 48000 Hz is 2400
    // frames, so the end is 3424. Start and length are rounded separately: two halves give 1 and 1
    // + 1 = 2, where rounding their sum would end at 1.
    const Case cases[] = {
        {"no edits", {}, 48000, 1000, 48000, 5000, 0, 5000},
        {"only empty edits", {{10, -1}, {20, -5}}, 48000, 1000, 48000, 5000, 0, 5000},
        {"priming", {{50, 1024}}, 48000, 1000, 48000, 5000, 1024, 1024 + 2400},
        {"track timescale differs from the rate", {{1000, 1}}, 1000, 1000, 48000, 100000, 48, 48048},
        {"half rounds away from zero", {{1, 1}}, 2, 2, 1, 10, 1, 2},
        {"just under a half rounds down", {{0, 1}}, 3, 1000, 1, 10, 0, 10},
        {"length 0 keeps the rest", {{0, 7}}, 10, 1000, 10, 20, 7, 20},
        {"start capped at the frames", {{5, 99}}, 10, 10, 10, 20, 20, 20},
        {"end capped at the frames", {{1000, 10}}, 10, 10, 10, 20, 10, 20},
        {"movie timescale 0 is 1", {{2, 0}}, 10, 0, 10, 100, 0, 20},
        {"huge media time saturates", {{1, max_i64}}, 1, 1, 0xFFFFFFFF, 30, 30, 30},
        {"huge duration saturates", {{max_u64, 3}}, 0xFFFFFFFF, 1, 0xFFFFFFFF, 30, 3, 30},
        {"zero rate keeps the rest", {{100, 100}}, 10, 10, 0, 30, 0, 30},
    };
    for (const Case& c : cases) {
        const FrameRange range = edit_frame_range(c.edits, c.track_timescale, c.movie_timescale, c.rate, c.frames);
        EXPECT_EQ(range.start, c.start) << c.name;
        EXPECT_EQ(range.end, c.end) << c.name;
    }
}

}  // namespace
}  // namespace torva::media
