/*
 * Maps each note to one tracked event; only interactions are checked, and may be dropped, on the
 * way.
 */
#include "upkeep/analytics_notes.h"

#include <cmath>
#include <string>

namespace torva::upkeep {

void track_first_displayed(Analytics& analytics, double seconds) {
    analytics.track(AnalyticsEvent::FirstDisplayed, {{"seconds_since_launch", seconds}});
}

void track_interaction(Analytics& analytics, std::string_view action, double seconds) {
    // A NaN, infinite or negative duration becomes 0, so such a hover is dropped below while a
    // grab still goes out with 0.
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    if (action == "hover" && seconds < 1.0) return;
    // The cap keeps the result of `llround` within 64 bits; 1.5 s goes out as 2.
    analytics.track(AnalyticsEvent::Interacted, {{"action", std::string(action)},
                                                 {"duration_seconds", static_cast<std::int64_t>(std::llround(std::min(seconds, 1e15)))}});
}

void track_show_played(Analytics& analytics, std::string_view action) {
    analytics.track(AnalyticsEvent::ShowPlayed, {{"action", std::string(action)}});
}

void track_player_error(Analytics& analytics, std::string_view code) {
    analytics.track(AnalyticsEvent::Error, {{"error_code", std::string(code)}});
}

void track_setting_changed(Analytics& analytics, std::string_view setting, bool on) {
    analytics.track(AnalyticsEvent::SettingChanged,
                    {{"setting", std::string(setting)}, {"value", std::string(on ? "on" : "off")}});
}

}  // namespace torva::upkeep
