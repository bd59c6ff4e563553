// How long the main loop may sleep while the character is on screen, and
// what presenting a frame takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace torva::desktop {

// What the player reports about itself for pacing.
struct PlayerPace {
    bool closed = false;
    bool slot_current = false;        // a slot is showing a clip
    bool still_held = false;          // a still picture is held
    bool first_content_asked = false; // the first content has been asked for
};

// The player's pacing: 1 s when closed, 0.05 s while the first content is
// awaited, else 1/60 s; never less than 0.5 s while paused.
double pacing_wait(const PlayerPace& pace, bool paused) noexcept;

// The tick's wait while a player exists: the pacing, no later than the
// controller's next time, within 0 to 3600 s.
double player_wait(const PlayerPace& pace, bool paused, std::optional<double> controller_next, double now) noexcept;

// Whether the controller's timetable starts no idle action: while paused, and
// while battery saver is on (`SystemStatusFlag` of the power status is 1).
bool idle_suppressed(bool paused, std::uint8_t system_status_flag) noexcept;

struct FrameSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const FrameSize&) const = default;
};

// What presenting does with the surface.
struct PresentPlan {
    bool make_surface = false;  // free the old surface and make one of the frame's size
    bool clear = false;         // set every pixel to 0 (no frame: fully transparent)
    bool copy = false;          // copy width × height × 4 bytes of the frame
    bool present = false;       // one `UpdateLayeredWindow`
};

// `frame` is the player's current frame size (none without a frame),
// `frame_bytes` the size of its buffer, `surface` the size of the existing
// surface.
PresentPlan plan_present(std::optional<FrameSize> frame, std::size_t frame_bytes,
                         std::optional<FrameSize> surface) noexcept;

}  // namespace torva::desktop
