/*
 * Computes window rectangles in physical pixels from logical sizes and positions, using the scale
 * of the monitor concerned. Creation tries the centre, the saved position or the default corner;
 * later checks return a rectangle together with the position to save for it. Nothing here moves a
 * window or stores a setting, so the caller must apply both parts of a result.
 */
#include "desktop/placement.h"

namespace torva::desktop {

Rect default_place(const DisplayMonitor& monitor, double size) noexcept {
    const std::int32_t d = window_side(size, monitor.scale);
    // The sum is made in 64 bits before it is applied to the edge. With a right edge of 1920,
    // scale 1.5 and d = 300, x is 1920 - 300 - 60 = 1560.
    const std::int32_t x = offset(monitor.work.right, -std::int64_t{d} - round_to_i32(40.0 * monitor.scale));
    const std::int32_t y = offset(monitor.work.bottom, -std::int64_t{d} - round_to_i32(20.0 * monitor.scale));
    return square_at(x, y, d);
}

Placement initial_placement(std::span<const DisplayMonitor> monitors, double size, bool self_installed,
                            const std::optional<SavedPosition>& saved) {
    const DisplayMonitor* primary = primary_monitor(monitors);
    if (primary == nullptr) return {square_at(100, 100, window_side(size, 1.0)), 1.0};

    if (self_installed) {
        const std::int32_t d = window_side(size, primary->scale);
        const Rect& work = primary->work;
        const std::int32_t x = offset(work.left, (work.width() - d) / 2);
        const std::int32_t y = offset(work.top, (work.height() - d) / 2);
        return {square_at(x, y, d), primary->scale};
    }
    if (saved) {
        if (const DisplayMonitor* m = monitor_named(saved->monitor, monitors)) {
            const std::int32_t d = window_side(size, m->scale);
            // Undoes position_to_save with the monitor's present scale: a saved x of 200 at scale
            // 1.5 lands 300 pixels right of the monitor's left edge.
            const Rect window = square_at(offset(m->monitor.left, round_to_i32(saved->x * m->scale)),
                                          offset(m->monitor.top, round_to_i32(saved->y * m->scale)), d);
            // A saved place that no longer shows enough falls through to the default place.
            if (rect_visible(window, monitors)) return {window, m->scale};
        }
    }
    return {default_place(*primary, size), primary->scale};
}

std::optional<SavedPosition> position_to_save(const Rect& window, std::span<const DisplayMonitor> monitors) {
    const DisplayMonitor* m = monitor_for_rect(window, monitors);
    if (m == nullptr) return std::nullopt;
    // A scale of zero or less would make the division below meaningless, so it counts as 1.
    const double scale = m->scale > 0.0 ? m->scale : 1.0;
    return SavedPosition{m->device_name, static_cast<double>(std::int64_t{window.left} - m->monitor.left) / scale,
                         static_cast<double>(std::int64_t{window.top} - m->monitor.top) / scale};
}

std::optional<Relocation> keep_on_screen(const Rect& window, std::span<const DisplayMonitor> monitors, double size) {
    const DisplayMonitor* primary = primary_monitor(monitors);
    if (primary == nullptr || rect_visible(window, monitors)) return std::nullopt;
    const Rect place = default_place(*primary, size);
    // Only the corner comes from the default place; width and height stay those of the window,
    // even if its side differs from the one computed for the primary monitor.
    const Rect moved{place.left, place.top, offset(place.left, window.width()), offset(place.top, window.height())};
    return Relocation{moved, position_to_save(moved, monitors)};
}

Relocation settle_after_drop(const Rect& window, std::span<const DisplayMonitor> monitors, double size) {
    if (auto moved = keep_on_screen(window, monitors, size)) return *moved;
    return Relocation{window, position_to_save(window, monitors)};
}

// 96 DPI is scale 1, so 144 gives 1.5. During a press move_to stays empty, and the caller gets a
// new scale and side but no new corner.
DpiChange dpi_change(std::uint16_t dpi, const Rect& suggested, double size, bool press_active) noexcept {
    const double scale = dpi == 0 ? 1.0 : dpi / 96.0;
    DpiChange change{scale, window_side(size, scale), std::nullopt};
    if (!press_active) change.move_to = Point{suggested.left, suggested.top};
    return change;
}

}  // namespace torva::desktop
