/*
 * Copies one-time events from the controller's notes into the settings and skips the other notes.
 */
#include "desktop/controller_notes.h"

namespace torva::desktop {

bool record_in_settings(const std::vector<ControllerNote>& notes, Settings& settings) noexcept {
    bool changed = false;
    for (const ControllerNote& n : notes) {
        // A flag that is already set does not count as a change, so repeated notes ask for no
        // further save.
        if (std::holds_alternative<note::IntroShown>(n) && !settings.intro_played) {
            settings.intro_played = changed = true;
        } else if (std::holds_alternative<note::FirstCarryFired>(n) && !settings.first_carry_played) {
            settings.first_carry_played = changed = true;
        }
    }
    return changed;
}

}  // namespace torva::desktop
