/*
 * Builds, for one axis, the table of source entries and weights that blend into each destination
 * entry. make_resample_filter fixes the scale and the tent's half-width once, has taps_for list
 * the weighted entries of each destination index, then pads the lists to the longest and flattens
 * them. Each index's weights are divided by their sum, so scaling a flat area keeps its value.
 */
#include "media/video/resample_filter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace torva::media {

namespace {

struct Tap {
    std::uint32_t index;
    double weight;
};

// source must be at least 1, or source - 1 would wrap; make_resample_filter sees to that.
std::uint32_t clamp_index(double j, std::uint32_t source) {
    if (j <= 0) return 0;
    const double last = static_cast<double>(source - 1);
    return static_cast<std::uint32_t>(std::min(j, last));
}

std::vector<Tap> taps_for(std::uint32_t i, double scale, double support, std::uint32_t source, std::uint32_t offset) {
    // Halving 4 entries gives scale 2 and support 2: index 0 has centre 0.5, and j runs from -1 to
    // 2 with weights 0.25, 0.75, 0.75, 0.25. The first two fold onto entry 0, and dividing by the
    // sum 2 leaves 0.5, 0.375 and 0.125.
    const double centre = (static_cast<double>(i) + 0.5) * scale - 0.5;
    const double first = std::floor(centre - support) + 1;
    const double last = std::ceil(centre + support) - 1;
    std::vector<Tap> taps;
    for (double j = first; j <= last; j += 1) {
        const double weight = 1 - std::fabs(j - centre) / support;
        if (weight <= 1e-6) continue;
        const std::uint32_t index = clamp_index(j, source) + offset;
        // Indices clamped at the picture's edges fold into one tap; j only
        // grows, so a repeated index is always the latest one.
        if (!taps.empty() && taps.back().index == index) {
            taps.back().weight += weight;
        } else {
            taps.push_back({index, weight});
        }
    }
    if (taps.empty()) taps.push_back({clamp_index(std::round(centre), source) + offset, 1.0});
    double sum = 0;
    for (const Tap& t : taps) sum += t.weight;
    for (Tap& t : taps) t.weight /= sum;
    return taps;
}

}  // namespace

ResampleFilter make_resample_filter(std::uint32_t source, std::uint32_t destination, std::uint32_t offset) {
    if (source == 0) source = 1;
    if (destination == 0) destination = 1;
    const double scale = static_cast<double>(source) / static_cast<double>(destination);
    const double support = std::max(scale, 1.0);

    // All lists are held until the widest is known, since the flat layout needs one stride.
    std::vector<std::vector<Tap>> all(destination);
    std::size_t widest = 1;
    for (std::uint32_t i = 0; i < destination; ++i) {
        all[i] = taps_for(i, scale, support, source, offset);
        widest = std::max(widest, all[i].size());
    }

    ResampleFilter filter;
    filter.taps = static_cast<std::uint32_t>(widest);
    filter.indices.reserve(destination * widest);
    filter.weights.reserve(destination * widest);
    for (const std::vector<Tap>& taps : all) {
        for (std::size_t k = 0; k < widest; ++k) {
            // Padding repeats the first index with no weight, so every
            // destination index runs the same loop.
            const bool real = k < taps.size();
            filter.indices.push_back(real ? taps[k].index : taps[0].index);
            filter.weights.push_back(real ? static_cast<float>(taps[k].weight) : 0.0f);
        }
    }

    // At equal sizes the centre is i itself and its neighbours get no weight, which leaves one tap
    // of weight 1.
    filter.identity = source == destination && offset == 0 && widest == 1;
    for (std::uint32_t i = 0; filter.identity && i < destination; ++i) {
        filter.identity = filter.indices[i] == i && filter.weights[i] == 1.0f;
    }
    return filter;
}

}  // namespace torva::media
