/*
 * Rearranges a resample filter into the layouts the kernels read. The vertical form is padded to
 * whole groups of four rows, and the horizontal form gains repeated weights and the source range
 * of each destination. Both own copies, so the filter need not outlive them.
 */
#include <algorithm>

#include "media/video/compose_kernels.h"

namespace torva::media {

VerticalTaps vertical_taps(const ResampleFilter& filter, std::uint32_t destination) {
    VerticalTaps grouped;
    grouped.taps = filter.taps;
    // Rounds up: 10 output rows give 3 groups and 12 lanes, and lanes 10 and 11 then repeat row 9.
    grouped.groups = (destination + group_rows - 1) / group_rows;
    const std::size_t lanes = static_cast<std::size_t>(grouped.groups) * group_rows;
    grouped.indices.resize(lanes * filter.taps);
    grouped.weights.resize(grouped.indices.size());
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        // With destination 0 there are no lanes, so the wrapped value of destination - 1 is never
        // used.
        const std::size_t row = std::min<std::size_t>(lane, destination - 1);
        std::copy_n(filter.indices.begin() + static_cast<std::ptrdiff_t>(row * filter.taps), filter.taps,
                    grouped.indices.begin() + static_cast<std::ptrdiff_t>(lane * filter.taps));
        std::copy_n(filter.weights.begin() + static_cast<std::ptrdiff_t>(row * filter.taps), filter.taps,
                    grouped.weights.begin() + static_cast<std::ptrdiff_t>(lane * filter.taps));
    }
    return grouped;
}

HorizontalTaps horizontal_taps(const ResampleFilter& filter, std::uint32_t destination) {
    HorizontalTaps taps;
    taps.indices = filter.indices;
    taps.weights = filter.weights;
    taps.taps = filter.taps;
    taps.identity = filter.identity;
    taps.broadcast.resize(filter.weights.size() * 4);
    for (std::size_t i = 0; i < filter.weights.size(); ++i) std::fill_n(taps.broadcast.begin() + static_cast<std::ptrdiff_t>(4 * i), 4, filter.weights[i]);
    taps.lowest.resize(destination);
    taps.highest.resize(destination);
    for (std::uint32_t i = 0; i < destination; ++i) {
        const auto first = filter.indices.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * filter.taps);
        // Needs at least one tap, since both results are dereferenced.
        const auto [low, high] = std::minmax_element(first, first + filter.taps);
        taps.lowest[i] = *low;
        taps.highest[i] = *high;
    }
    return taps;
}

}  // namespace torva::media
