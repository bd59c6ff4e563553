/*
 * Computes sleep times and presentation steps from plain values, without touching a window or a
 * clock. The player's own pace is worked out first, then shortened to meet the controller's next
 * time; presenting is planned separately from the frame and surface sizes.
 */
#include "desktop/pacing.h"

#include <algorithm>
#include <cmath>

namespace torva::desktop {

double pacing_wait(const PlayerPace& pace, bool paused) noexcept {
    double wait = 1.0 / 60.0;
    if (pace.closed) {
        wait = 1.0;
    } else if (!pace.slot_current && !pace.still_held && pace.first_content_asked) {
        wait = 0.05;
    }
    // A maximum, so a closed player keeps its 1 s while 1/60 s rises to 0.5 s.
    if (paused) wait = std::max(wait, 0.5);
    return std::min(wait, 3600.0);
}

double player_wait(const PlayerPace& pace, bool paused, std::optional<double> controller_next, double now) noexcept {
    double wait = pacing_wait(pace, paused);
    if (controller_next) {
        const double until = *controller_next - now;
        // A NaN time never shortens the wait to nothing by accident.
        if (!std::isnan(until)) wait = std::min(wait, until);
    }
    // A time already past gives a negative wait: next 10 at now 12 is -2, which becomes 0.
    return std::clamp(wait, 0.0, 3600.0);
}

bool idle_suppressed(bool paused, std::uint8_t system_status_flag) noexcept {
    return paused || system_status_flag == 1;
}

PresentPlan plan_present(std::optional<FrameSize> frame, std::size_t frame_bytes,
                         std::optional<FrameSize> surface) noexcept {
    PresentPlan plan;
    if (!frame) {
        plan.clear = plan.present = surface.has_value();
        return plan;
    }
    // Returning here also keeps a negative side out of the unsigned product below.
    if (frame->width <= 0 || frame->height <= 0) return plan;
    plan.make_surface = !surface || *surface != *frame;
    const std::size_t need = static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height) * 4;
    // A 200 × 200 frame needs 160000 bytes; a shorter buffer is not copied, which would read past
    // its end.
    plan.copy = frame_bytes >= need;
    plan.present = true;
    return plan;
}

}  // namespace torva::desktop
