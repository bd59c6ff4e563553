/*
 * Turns an edit's start, counted in track units, and its duration, counted in movie units, into
 * frame indexes at the decoded sample rate, clamped to what was decoded.
 */
#include "media/sound/edit_trim.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torva::media {

namespace {

// Rounds half away from zero; NaN and negative values become 0 and values
// beyond the range become its maximum.
std::uint64_t round_saturating(double value) {
    const double rounded = std::round(value);
    // A comparison with NaN is false, so the negated test catches NaN along with zero and negative
    // values.
    if (!(rounded > 0)) return 0;
    if (rounded >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(rounded);
}

}  // namespace

FrameRange edit_frame_range(const std::vector<EditEntry>& edits, std::uint32_t track_timescale,
                            std::uint32_t movie_timescale, std::uint32_t sample_rate, std::size_t frames) {
    const auto edit = std::find_if(edits.begin(), edits.end(), [](const EditEntry& e) { return e.media_time >= 0; });
    if (edit == edits.end()) return {0, frames};
    const double rate = sample_rate;
    const double movie_scale = movie_timescale == 0 ? 1.0 : static_cast<double>(movie_timescale);
    const std::uint64_t whole = frames;
    // At 44100 Hz, a media time of 1024 in a track timescale of 44100 starts at frame 1024.
    const std::uint64_t start = std::min(
        round_saturating(static_cast<double>(edit->media_time) * rate / static_cast<double>(track_timescale)), whole);
    const std::uint64_t length = round_saturating(static_cast<double>(edit->segment_duration) / movie_scale * rate);
    std::uint64_t end = whole;
    // Neither term exceeds `whole`, so even a saturated length cannot wrap the sum. With start
    // 1024, a duration of 2000 at movie timescale 1000 is 88200 frames and ends at 89224, or at
    // the last frame if that comes sooner.
    if (length != 0) end = std::min(start + std::min(length, whole), whole);
    return {static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

}  // namespace torva::media
