// The desktop's notes as events: short hovers dropped, durations rounded.
#include <gtest/gtest.h>

#include "test_sink.h"
#include "upkeep/analytics_notes.h"

namespace torva::upkeep {
namespace {

// Runs the notes against an Analytics with debug on and hands back its debug lines. No sink is
// started, so the log is the only thing these tests observe.
std::vector<std::string> logged(const std::function<void(Analytics&)>& act) {
    std::vector<std::string> log;
    Analytics analytics(AnalyticsSetup{true, true, "d", {}, 0.0}, testing::fixed_services(&log));
    act(analytics);
    return log;
}

TEST(AnalyticsNotes, Interactions) {
    // Empty expected properties mean that no line may appear. The hover limit is 1.0 s inclusive,
    // so 0.999 is dropped although it would round to 1. A grab has no such limit: 0.4 is still
    // noted, as 0. A half rounds up, 2.5 to 3, and a negative duration becomes 0.
    const std::vector<std::tuple<std::string, double, std::string>> cases = {
        {"hover", 0.8, ""},
        {"hover", 0.999, ""},
        {"hover", 1.0, R"({"action":"hover","duration_seconds":1})"},
        {"hover", 2.5, R"({"action":"hover","duration_seconds":3})"},
        {"grab", 0.4, R"({"action":"grab","duration_seconds":0})"},
        {"grab", -1.0, R"({"action":"grab","duration_seconds":0})"},
    };
    for (const auto& [action, seconds, properties] : cases) {
        const auto log = logged([&](Analytics& a) { track_interaction(a, action, seconds); });
        const auto expected = properties.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{"[analytics] character_app_interacted " + properties};
        EXPECT_EQ(log, expected) << action << " " << seconds;
    }
}

TEST(AnalyticsNotes, OtherNotes) {
    // All four notes go through one Analytics, so the order of the lines is checked too. Unlike a
    // hover's duration, the 2.25 seconds stay unrounded, and a false setting is written as "off".
    EXPECT_EQ(logged([](Analytics& a) {
                  track_first_displayed(a, 2.25);
                  track_show_played(a, "action::flower");
                  track_player_error(a, "clip_timeout");
                  track_setting_changed(a, "open_at_login", false);
              }),
              (std::vector<std::string>{
                  R"([analytics] character_app_first_displayed {"seconds_since_launch":2.25})",
                  R"([analytics] character_app_show_played {"action":"action::flower"})",
                  R"([analytics] character_app_error {"error_code":"clip_timeout"})",
                  R"([analytics] character_app_setting_changed {"setting":"open_at_login","value":"off"})",
              }));
}

}  // namespace
}  // namespace torva::upkeep
