// Where the character window goes: at creation, after a drop or a change of
// the displays, and when its monitor's DPI changes. The shell reads the
// window rectangle and the monitors, calls these, and does the moving and
// the saving itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/settings.h"
#include "desktop/display_monitor.h"

namespace torva::desktop {

struct Placement {
    Rect window;         // square
    double scale = 1.0;  // the scale the side was computed with
};

// The window at creation: centred in the primary monitor's work area for a
// self-installed run, else at the saved position when its monitor is attached
// and it shows enough, else the default place; (100, 100) with no monitors.
Placement initial_placement(std::span<const DisplayMonitor> monitors, double size, bool self_installed,
                            const std::optional<SavedPosition>& saved);

// The default place: the bottom-right corner of the work area, 40 and 20
// logical pixels in.
Rect default_place(const DisplayMonitor& monitor, double size) noexcept;

// What `save_position` stores for the window: logical pixels from the
// top-left corner of its monitor; none with no monitors.
std::optional<SavedPosition> position_to_save(const Rect& window, std::span<const DisplayMonitor> monitors);

struct Relocation {
    Rect window;  // where the window goes (its size unchanged)
    std::optional<SavedPosition> saved;
};

// `keep_on_screen`: a window that does not show enough goes to the default
// place of the primary monitor and that place is saved. None when the window
// stays (visible, or no monitors).
std::optional<Relocation> keep_on_screen(const Rect& window, std::span<const DisplayMonitor> monitors, double size);

// After a drop: `keep_on_screen`, then `save_position` of wherever the
// window ends up. `window` differs from the given one only when it must move.
Relocation settle_after_drop(const Rect& window, std::span<const DisplayMonitor> monitors, double size);

struct DpiChange {
    double scale = 1.0;
    std::int32_t drawing_side = 1;  // the player's drawing size, square
    std::optional<Point> move_to;   // the suggested top-left corner, unless a press is active
};

// `WM_DPICHANGED`: the low word of wParam is the new DPI (0 counts as 96);
// `suggested` is the rectangle lParam points to.
DpiChange dpi_change(std::uint16_t dpi, const Rect& suggested, double size, bool press_active) noexcept;

}  // namespace torva::desktop
