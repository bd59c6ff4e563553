/*
 * Passes what the main thread learned about the user to two places: events to analytics, sent only
 * while an analytics object exists, and flags to the settings. Notes come as a batch, so the
 * settings are saved at most once per call.
 */
#include "win/app_events.h"

#include "core/overload.h"
#include "upkeep/analytics_notes.h"
#include "win/app_state.h"

namespace torva::win {

void setting_changed(AppState& state, std::string_view setting, bool on) {
    if (state.analytics) upkeep::track_setting_changed(*state.analytics, setting, on);
}

void record_notes(AppState& state, const std::vector<desktop::ControllerNote>& notes, double now) {
    if (notes.empty()) return;
    if (state.analytics) {
        upkeep::Analytics& analytics = *state.analytics;
        for (const desktop::ControllerNote& note : notes) {
            // Without a generic handler, a note type that is not listed fails to compile; the two
            // empty handlers mark types that send no event.
            std::visit(Overload{
                           [&](const desktop::note::FirstDisplayed&) {
                               // With start_time 100 and now 102.5, the event carries 2.5 seconds.
                               upkeep::track_first_displayed(analytics, now - state.start_time);
                           },
                           [&](const desktop::note::Interaction& n) {
                               upkeep::track_interaction(analytics, n.action, n.seconds);
                           },
                           [&](const desktop::note::ActionUsed& n) { upkeep::track_show_played(analytics, n.action); },
                           [&](const desktop::note::PlayerError& n) { upkeep::track_player_error(analytics, n.code); },
                           [](const desktop::note::IntroShown&) {},
                           [](const desktop::note::FirstCarryFired&) {},
                       },
                       note);
        }
    }
    // Outside the analytics check, so the flags are kept without analytics too.
    if (desktop::record_in_settings(notes, state.settings)) save_settings_logged(state);
}

}  // namespace torva::win
