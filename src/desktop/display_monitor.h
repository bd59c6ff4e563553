// The monitors of the desktop as plain records, and the arithmetic that
// decides on which of them a rectangle lies. The shell gathers the monitors
// afresh each time; everything here works on that list.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace torva::desktop {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Point&) const = default;
};

// Screen pixels; right and bottom are outside the rectangle.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int64_t width() const noexcept { return std::int64_t{right} - left; }
    std::int64_t height() const noexcept { return std::int64_t{bottom} - top; }
    bool operator==(const Rect&) const = default;
};

struct DisplayMonitor {
    std::string device_name;  // `szDevice` of the monitor's information, as UTF-8
    Rect monitor;
    Rect work;           // the monitor minus the task bar
    double scale = 1.0;  // effective DPI / 96
    bool primary = false;
};

// The nearest 32-bit value of a double (NaN gives 0), so that saved values
// from a file can never overflow the arithmetic.
std::int32_t round_to_i32(double value) noexcept;
// x + dx without leaving the 32-bit range.
std::int32_t offset(std::int32_t x, std::int64_t dx) noexcept;
// A square window at (x, y) of side d.
Rect square_at(std::int32_t x, std::int32_t y, std::int32_t side) noexcept;

// The window's side in pixels: max(round(size × scale), 1), within 32 bits.
std::int32_t window_side(double size, double scale) noexcept;

// The monitor whose monitor rectangle overlaps the rectangle most, the later
// one among equals; with no overlap the primary monitor, else the first, else
// none.
const DisplayMonitor* monitor_for_rect(const Rect& rect, std::span<const DisplayMonitor> monitors) noexcept;

// Whether the rectangle shows at least round(48 × scale) pixels in both
// directions on some monitor.
bool rect_visible(const Rect& rect, std::span<const DisplayMonitor> monitors) noexcept;

// The primary monitor, or the first when none is marked, or none.
const DisplayMonitor* primary_monitor(std::span<const DisplayMonitor> monitors) noexcept;

// The monitor with this device name, or none.
const DisplayMonitor* monitor_named(std::string_view device_name, std::span<const DisplayMonitor> monitors) noexcept;

}  // namespace torva::desktop
