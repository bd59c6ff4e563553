/*
 * Does the rectangle and monitor arithmetic for placing the window. Coordinates are 32-bit but are
 * combined in 64 bits and clamped back, so extreme saved positions saturate instead of wrapping.
 * The lookups return pointers into the caller's list, which must outlive them, and null when
 * nothing fits.
 */
#include "desktop/display_monitor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torva::desktop {

namespace {

constexpr std::int64_t i32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t i32_max = std::numeric_limits<std::int32_t>::max();

std::int32_t clamp_i32(std::int64_t v) noexcept { return static_cast<std::int32_t>(std::clamp(v, i32_min, i32_max)); }

// The length shared by two ranges with exclusive ends: 0 to 100 and 60 to 200 share 40. Ranges
// that merely touch, or lie apart, give 0 rather than a negative length.
std::int64_t overlap(std::int32_t a0, std::int32_t a1, std::int32_t b0, std::int32_t b1) noexcept {
    return std::max<std::int64_t>(0, std::int64_t{std::min(a1, b1)} - std::max(a0, b0));
}

}  // namespace

std::int32_t round_to_i32(double value) noexcept {
    // NaN compares false with both bounds below, so it needs its own test before the conversion.
    if (std::isnan(value)) return 0;
    // The bounds are checked first because a value outside the integer range, infinity included,
    // has no defined conversion.
    if (value <= static_cast<double>(i32_min)) return static_cast<std::int32_t>(i32_min);
    if (value >= static_cast<double>(i32_max)) return static_cast<std::int32_t>(i32_max);
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<std::int32_t>(std::llround(value));
}

std::int32_t offset(std::int32_t x, std::int64_t dx) noexcept {
    // Saturate dx first so that the sum itself cannot overflow.
    return clamp_i32(std::int64_t{x} + std::clamp(dx, 2 * i32_min, 2 * i32_max));
}

Rect square_at(std::int32_t x, std::int32_t y, std::int32_t side) noexcept {
    // Near the upper limit the right or bottom edge saturates, and the square comes out smaller
    // than the side asked for.
    return {x, y, offset(x, side), offset(y, side)};
}

std::int32_t window_side(double size, double scale) noexcept {
    // The floor of 1 also catches a NaN, zero or negative product.
    return std::max(round_to_i32(size * scale), 1);
}

const DisplayMonitor* monitor_for_rect(const Rect& rect, std::span<const DisplayMonitor> monitors) noexcept {
    const DisplayMonitor* best = nullptr;
    std::uint64_t best_area = 0;
    for (const DisplayMonitor& m : monitors) {
        // Each side is below 2^32, so the area fits unsigned 64 bits.
        const std::uint64_t area =
            static_cast<std::uint64_t>(overlap(rect.left, rect.right, m.monitor.left, m.monitor.right)) *
            static_cast<std::uint64_t>(overlap(rect.top, rect.bottom, m.monitor.top, m.monitor.bottom));
        // The test for a positive area keeps a monitor without overlap from matching the initial
        // best of 0.
        if (area > 0 && area >= best_area) {
            best = &m;
            best_area = area;
        }
    }
    return best != nullptr ? best : primary_monitor(monitors);
}

bool rect_visible(const Rect& rect, std::span<const DisplayMonitor> monitors) noexcept {
    return std::any_of(monitors.begin(), monitors.end(), [&](const DisplayMonitor& m) {
        // A monitor with a broken scale still needs one pixel.
        const std::int64_t need = std::max(round_to_i32(48.0 * m.scale), 1);
        // Both directions must hold on the same monitor: at scale 1, 40 pixels on each of two
        // neighbours do not add up to the 48 needed.
        return overlap(rect.left, rect.right, m.monitor.left, m.monitor.right) >= need &&
               overlap(rect.top, rect.bottom, m.monitor.top, m.monitor.bottom) >= need;
    });
}

const DisplayMonitor* primary_monitor(std::span<const DisplayMonitor> monitors) noexcept {
    for (const DisplayMonitor& m : monitors)
        if (m.primary) return &m;
    // front() on an empty list is undefined, hence the check.
    return monitors.empty() ? nullptr : &monitors.front();
}

const DisplayMonitor* monitor_named(std::string_view device_name, std::span<const DisplayMonitor> monitors) noexcept {
    for (const DisplayMonitor& m : monitors)
        if (m.device_name == device_name) return &m;
    return nullptr;
}

}  // namespace torva::desktop
