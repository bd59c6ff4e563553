// Analytics on the main thread: the enabled rule, the debug line, when
// batches are handed over, the heartbeat and the closed event.
#include <gtest/gtest.h>

#include "core/build_settings.h"
#include "core/json.h"
#include "test_sink.h"
#include "upkeep/analytics.h"
#include "upkeep/analytics_setup.h"

namespace torva::upkeep {
namespace {

using testing::fixed_services;
using testing::Handed;
using testing::TestSink;

// The named property of a record's text, as compact JSON.
std::string property(const std::string& record, std::string_view key) {
    // A string value keeps its JSON quotes, so a reason reads "\"reinstall\"" and a number plainly
    // 99. The two texts in parentheses therefore cannot be mistaken for a real value.
    const auto parsed = json::parse(record);
    if (!parsed) return "(no JSON)";
    const json::Value* props = parsed->find("properties");
    const json::Value* value = props ? props->find(key) : nullptr;
    if (!value) return "(absent)";
    std::string out;
    json::write_compact(out, *value);
    return out;
}

// An Analytics with a recording sink, started at 1000.0 s. `handed` and `log` are declared before
// `analytics`, which writes to them through its sink and services: members are destroyed in
// reverse order, so both outlive it.
struct Fixture {
    Handed handed;
    std::vector<std::string> log;
    Analytics analytics;
    explicit Fixture(bool enabled = true, bool debug = false)
        : analytics(AnalyticsSetup{enabled, debug, "dev-id", {{"product", std::string("character_app")}}, 1000.0},
                    fixed_services(&log)) {
        analytics.start_sending(std::make_unique<TestSink>(handed));
    }
    // Event names in the order they were handed over, with the batch borders dropped. Events still
    // queued do not appear.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& batch : handed.batches)
            for (const auto& record : batch) out.push_back(json::parse(record)->find("event")->text);
        return out;
    }
};

TEST(Analytics, EnabledUnlessAnOverrideOrTheOptOutIsSet) {
    // Any one of the three APP_ overrides is enough to turn analytics off. The opt-out counts with
    // "1" but not with "true". Names are matched with their case, so "app_key" is no override, and
    // APP_DEBUG has no say in it.
    const std::vector<std::pair<std::map<std::string, std::string>, bool>> cases = {
        {{}, true},
        {{{"APP_API_BASE", ""}}, false},
        {{{"APP_KEY", "k"}}, false},
        {{{"APP_CANVAS_ID", "c"}}, false},
        {{{"TORVA_TELEMETRY_DISABLED", "1"}}, false},
        {{{"TORVA_TELEMETRY_DISABLED", "true"}}, true},
        {{{"app_key", "k"}, {"APP_DEBUG", "1"}}, true},
    };
    for (const auto& [vars, enabled] : cases) EXPECT_EQ(analytics_enabled(Environment(vars)), enabled);
}

TEST(Analytics, OnlyATestBuildTakesItsCaptureHostFromTheEnvironment) {
    // The variable is set here and still ignored: the answer is the host from the build settings,
    // the same as with an empty environment.
    const Environment env(std::map<std::string, std::string>{{"TORVA_TEST_CAPTURE_HOST", "http://127.0.0.1:1"}});
    EXPECT_EQ(analytics_capture_host(env), build::capture_host);
    EXPECT_EQ(analytics_capture_host(Environment()), build::capture_host);
}

TEST(Analytics, DebugLineWithTheCallersPropertiesEvenWhenOff) {
    Fixture off(false, true);
    off.analytics.track(AnalyticsEvent::Interacted, {{"duration_seconds", std::int64_t{3}}, {"action", std::string("grab")}});
    // The line shows the caller's properties sorted by key, without the setup's "product". Debug
    // output does not depend on the enabled flag, but queueing does, so nothing waits and even the
    // shutdown hands over no closed event.
    EXPECT_EQ(off.log, std::vector<std::string>{R"([analytics] character_app_interacted {"action":"grab","duration_seconds":3})"});
    EXPECT_EQ(off.analytics.queued(), 0u);
    off.analytics.shutdown("quit", 2000.0, std::chrono::milliseconds(0));
    EXPECT_EQ(off.events(), std::vector<std::string>{}) << "nothing is handed while off";

    Fixture quiet(true, false);
    quiet.analytics.track(AnalyticsEvent::ShowPlayed, {{"action", std::string("wave")}});
    EXPECT_TRUE(quiet.log.empty());
    EXPECT_EQ(quiet.analytics.queued(), 1u);
}

TEST(Analytics, HandsOverAtTwentyOrAfterThirtySeconds) {
    Fixture f;
    // Nineteen events are one short of a full batch, so at 1010 they keep waiting for the flush
    // due at 1030. The twentieth makes the tick at 1011 hand them over early.
    for (int i = 0; i < 19; ++i) f.analytics.track(AnalyticsEvent::ShowPlayed);
    EXPECT_DOUBLE_EQ(f.analytics.tick(1010.0), 20.0) << "the next flush, 30 s after the start";
    EXPECT_TRUE(f.handed.batches.empty());
    f.analytics.track(AnalyticsEvent::ShowPlayed);
    f.analytics.tick(1011.0);
    ASSERT_EQ(f.handed.batches.size(), 1u);
    EXPECT_EQ(f.handed.batches[0].size(), 20u);
    // tick returns the seconds until it next has work. With an empty queue that is the heartbeat
    // at 1000 + 3600 = 4600, which is 3588 s after 1012.
    EXPECT_DOUBLE_EQ(f.analytics.tick(1012.0), 3599.0 - 11.0) << "nothing waits: only the heartbeat is due";

    f.analytics.track(AnalyticsEvent::ShowPlayed);
    // The 30 s count from the last handover at 1011, so a lone event goes out at 1041 and not
    // before.
    EXPECT_DOUBLE_EQ(f.analytics.tick(1040.0), 1.0);
    EXPECT_EQ(f.handed.batches.size(), 1u);
    f.analytics.tick(1041.0);
    ASSERT_EQ(f.handed.batches.size(), 2u);
    EXPECT_EQ(f.handed.batches[1].size(), 1u);
}

TEST(Analytics, HourlyHeartbeatAndTheClosedEvent) {
    Fixture f;
    EXPECT_DOUBLE_EQ(f.analytics.tick(1000.0), 3600.0);
    // The heartbeat was due at 4600, and its duration of 3600.5 s is cut to 3600. The next
    // interval counts from this late tick, not from the due time, so 8200.9 is 3600.4 s on and due
    // again.
    f.analytics.tick(4600.5);
    f.analytics.tick(8200.9);
    f.analytics.shutdown("reinstall", 8300.2, std::chrono::milliseconds(10));
    EXPECT_EQ(f.events(), (std::vector<std::string>{"character_app_active", "character_app_active", "character_app_closed"}));
    const auto& all = f.handed.batches;
    EXPECT_EQ(property(all[0][0], "duration_seconds"), "3600");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(property(all[1][0], "duration_seconds"), "3600") << "3600.4 s since the previous one";
    // The closed event covers only the time since the last heartbeat: 8300.2 - 8200.9 = 99.3, cut
    // to 99. The durations of one run thus follow each other without overlap.
    EXPECT_EQ(property(all[2][0], "duration_seconds"), "99");
    EXPECT_EQ(property(all[2][0], "reason"), "\"reinstall\"");
    EXPECT_TRUE(f.handed.forced.back());
    EXPECT_TRUE(f.handed.closed);

    Fixture early;
    // With no heartbeat before it, the closed event counts from the start: 1042.7 - 1000 = 42.7.
    // The result 42 shows that durations are cut here and not rounded.
    early.analytics.shutdown("quit", 1042.7, std::chrono::milliseconds(10));
    EXPECT_EQ(property(early.handed.batches[0][0], "duration_seconds"), "42") << "since the start";
}

TEST(Analytics, StartUpEventsAndTheDeviceIdentity) {
    Character character;
    character.name = "Nork";
    character.version = "0.1.3";
    character.build = 4;
    character.canvas_id = "canvas-1";
    // Telemetry is off for both runs, so the debug lines show the events. The identity and the
    // version are stored in the settings all the same.
    const Environment off(std::map<std::string, std::string>{{"TORVA_TELEMETRY_DISABLED", "1"}});

    Settings settings;
    std::vector<std::string> log;
    auto first = start_analytics(off, character, settings, {false, true, true, 0.0}, fixed_services(&log));
    ASSERT_TRUE(settings.analytics_device_id.has_value());
    // The text form of a UUID has 36 characters, and the one at index 14, after 8 + 1 + 4 + 1
    // others, is its version digit.
    EXPECT_EQ(settings.analytics_device_id->size(), 36u);
    EXPECT_EQ(settings.analytics_device_id->at(14), '4');
    EXPECT_EQ(settings.analytics_version, "0.1.3");
    EXPECT_EQ(log, std::vector<std::string>{
                       R"([analytics] character_app_opened {"first_launch":true,"self_installed":true,"sound":true})"});

    // The next run: the same identity; a new version reports the old one.
    const std::string id = *settings.analytics_device_id;
    character.version = "0.2.0";
    settings.sound = false;
    log.clear();
    // The same settings object stands for what was saved between runs. Its identity makes this no
    // first launch, and its stored "0.1.3" differs from the new version, which adds the updated
    // event after the opened one. The stored version must then move on to "0.2.0".
    auto second = start_analytics(off, character, settings, {false, false, true, 0.0}, fixed_services(&log));
    EXPECT_EQ(settings.analytics_device_id, id);
    EXPECT_EQ(settings.analytics_version, "0.2.0");
    EXPECT_EQ(log, (std::vector<std::string>{
                       R"([analytics] character_app_opened {"first_launch":false,"self_installed":false,"sound":false})",
                       R"([analytics] character_app_updated {"previous_version":"0.1.3"})"}));
}

TEST(Analytics, SuperProperties) {
    Character character;
    character.name = "Nork The Great";
    character.version = "0.1.3";
    character.build = 4;
    character.canvas_id = "cv";
    // The character's name is lowercased but keeps its spaces. The last argument decides
    // "environment": true gives production, false development.
    EXPECT_EQ(format_properties(super_properties(character, "d", true)),
              R"({"app_version":"0.1.3","build":4,"canvas_id":"cv","capture_source":"native",)"
              R"("character":"nork the great","device_id":"d","environment":"production","in_applications":true,)"
              R"("os":"windows","product":"character_app"})");
    EXPECT_NE(format_properties(super_properties(character, "d", false)).find(R"("environment":"development")"),
              std::string::npos);
}

}  // namespace
}  // namespace torva::upkeep
