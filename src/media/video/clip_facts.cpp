/*
 * Works out frame times, clip length and the sound's lead-in from sample tables and edit lists.
 * Sample times count in the track's own timescale and edit durations in the movie's, so each is
 * divided by its own rate before they are combined. Sums of edit durations and conversions to
 * milliseconds saturate at the 64-bit maximum.
 */
#include "media/video/clip_facts.h"

#include <cmath>
#include <limits>

namespace torva::media {

namespace {

// 2^64 as a double: anything at or above it saturates.
constexpr double u64_limit = 18446744073709551616.0;

std::uint64_t saturate(double value) {
    // Written as a negated test so that NaN also gives 0. Casting a double outside the 64-bit
    // range is undefined, hence both bounds.
    if (!(value > 0)) return 0;
    if (value >= u64_limit) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

// 64-bit presentation time; wraps rather than overflows on absurd tables.
std::int64_t pts(const Sample& sample) {
    return static_cast<std::int64_t>(sample.decode_time + static_cast<std::uint64_t>(sample.composition_offset));
}

// A zero timescale counts as one unit per second, which avoids a division by zero.
double per_second(std::uint32_t timescale) { return timescale == 0 ? 1.0 : static_cast<double>(timescale); }

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    // Tests against the room left above a, since a + b itself could wrap.
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

struct LeadingEdits {
    std::int64_t media_time = 0;  // of the first non-empty edit, 0 when there is none
    std::uint64_t empty = 0;      // the empty edits' duration before it
};

// A negative media_time marks an empty edit. Edits of -1 for 500 units and then 1024 for 9000 give
// media_time 1024 and empty 500; later edits are not looked at.
LeadingEdits leading_edits(const Track& track) {
    LeadingEdits found;
    for (const EditEntry& edit : track.edits) {
        if (edit.media_time >= 0) {
            found.media_time = edit.media_time;
            return found;
        }
        found.empty = saturating_sum(found.empty, edit.segment_duration);
    }
    return found;
}

}  // namespace

std::uint64_t seconds_to_ms(double seconds) { return saturate(std::round(seconds * 1000)); }

std::vector<std::uint64_t> frame_times_ms(const Track& video) {
    std::vector<std::uint64_t> times;
    times.reserve(video.samples.size());
    if (video.samples.empty()) return times;
    const auto origin = static_cast<std::uint64_t>(pts(video.samples.front()));
    for (const Sample& sample : video.samples) {
        // Subtracting as unsigned and casting back gives a signed difference without overflow. At
        // timescale 12800, a sample 512 units after the first gets 40 ms.
        const auto rel = static_cast<std::int64_t>(static_cast<std::uint64_t>(pts(sample)) - origin);
        if (rel <= 0) {
            times.push_back(0);
            continue;
        }
        times.push_back(saturate(std::round(static_cast<double>(rel) * 1000.0 / static_cast<double>(video.timescale))));
    }
    return times;
}

std::uint64_t clip_duration_ms(const Movie& movie, const Track& video, const std::vector<std::uint64_t>& frame_times) {
    std::uint64_t edited = 0;
    for (const EditEntry& edit : video.edits) {
        if (edit.media_time >= 0) edited = saturating_sum(edited, edit.segment_duration);
    }
    // 2400 edited units at a movie timescale of 600 make 4 s, so 4000 ms.
    double seconds = edited != 0 ? static_cast<double>(edited) / per_second(movie.timescale)
                                 : static_cast<double>(video.duration) / per_second(video.timescale);
    if (!std::isfinite(seconds) || !(seconds > 0)) {
        const double last = frame_times.empty() ? 0.0 : static_cast<double>(frame_times.back()) / 1000.0;
        // With the last frame at 960 ms this gives about 1001.67 ms, rounded to 1002.
        seconds = last + 0.041666666666666664;
    }
    return seconds_to_ms(seconds);
}

double sound_lead_in_seconds(const Movie& movie, const Track& video, const Track& sound) {
    if (video.samples.empty()) return 0;
    const LeadingEdits v = leading_edits(video);
    const LeadingEdits s = leading_edits(sound);
    const double movie_rate = per_second(movie.timescale);
    const double first = static_cast<double>(pts(video.samples.front())) - static_cast<double>(v.media_time);
    // A later first picture or an empty edit before the video means more sound to drop; an empty
    // edit before the sound already delays it and is taken off. A first picture at 1024 of 12800
    // (0.08 s) and a sound gap of 30 of 600 (0.05 s) leave 0.03 s. The sound's media_time plays no
    // part, as decode_mp4_sound already trims to that edit.
    const double lead = first / static_cast<double>(video.timescale) + static_cast<double>(v.empty) / movie_rate -
                        static_cast<double>(s.empty) / movie_rate;
    // Sound that starts after the picture gives a negative lead, so nothing is dropped.
    if (!std::isfinite(lead) || lead < 0) return 0;
    return lead;
}

}  // namespace torva::media
