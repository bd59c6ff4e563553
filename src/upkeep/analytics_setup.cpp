/*
 * Decides whether events may be sent and assembles the `Analytics` object at start-up. The
 * settings carry the device id and the last seen version from one run to the next; both are
 * updated here even when sending is disabled, but not saved here. The sender is started only after
 * the first events are tracked, which works because they wait in the queue.
 */
#include "upkeep/analytics_setup.h"

#include "core/build_settings.h"
#include "core/log.h"
#include "core/os.h"
#include "core/text.h"
#include "upkeep/analytics_sender.h"

namespace torva::upkeep {

// One of these four is enough to turn sending off; events can then still be logged, but are not
// queued.
bool analytics_enabled(const Environment& env) {
    return !env.has("APP_API_BASE") && !env.has("APP_KEY") && !env.has("APP_CANVAS_ID") &&
           !env.flag("TORVA_TELEMETRY_DISABLED");
}

std::string analytics_capture_host(const Environment& env) {
    // Outside a test build the variable is ignored.
    if (build::test_build) {
        if (const std::string* host = env.get("TORVA_TEST_CAPTURE_HOST")) return *host;
    }
    return build::capture_host;
}

// The device id goes out a second time as `distinct_id`, which `format_record` adds; `installed`
// sets both the location flag and the environment.
Properties super_properties(const Character& character, std::string_view device_id, bool installed) {
    return {{"product", std::string("character_app")},
            {"character", ascii_lower(character.name)},
            {"canvas_id", character.canvas_id},
            {"app_version", character.version},
            {"build", static_cast<std::int64_t>(character.build)},
            {"device_id", std::string(device_id)},
            {"in_applications", installed},
            {"environment", std::string(installed ? "production" : "development")},
            {"capture_source", std::string("native")},
            {"os", std::string("windows")}};
}

std::unique_ptr<Analytics> start_analytics(const Environment& env, const Character& character, Settings& settings,
                                           const AnalyticsFacts& facts, AnalyticsServices services) {
    // Read before the id is filled in, or a first launch would look like a later one.
    const bool first_launch = !settings.analytics_device_id.has_value();
    if (first_launch) settings.analytics_device_id = new_device_id();
    const std::string& device_id = *settings.analytics_device_id;

    AnalyticsSetup setup;
    setup.enabled = analytics_enabled(env);
    setup.debug = facts.debug;
    setup.device_id = device_id;
    setup.super = super_properties(character, device_id, facts.installed);
    setup.start = facts.start;
    auto analytics = std::make_unique<Analytics>(std::move(setup), std::move(services));

    analytics->track(AnalyticsEvent::Opened, {{"first_launch", first_launch},
                                              {"sound", settings.sound_on()},
                                              {"self_installed", facts.self_installed}});
    // A first launch has no earlier version to report.
    if (settings.analytics_version && *settings.analytics_version != character.version)
        analytics->track(AnalyticsEvent::Updated, {{"previous_version", *settings.analytics_version}});
    // Stored only after the comparison, or an update would never be seen. With 1.2 stored and 1.3
    // running, `Updated` reports 1.2; once 1.3 is saved, the next start of 1.3 stays silent.
    settings.analytics_version = character.version;

    const std::string key = build::analytics_key;
    // Without a sender the queue is still emptied by `tick`, so it does not keep growing.
    if (analytics->enabled() && !key.empty()) {
        SenderConfig config;
        config.capture_host = analytics_capture_host(env);
        config.api_key = key;
        config.http.user_agent = "torva-character-app/" + character.version;
        config.http.connect_timeout_ms = 10'000;
        config.http.head_timeout_ms = 15'000;
        config.http.body_timeout_ms = 15'000;
        analytics->start_sending(std::make_unique<AnalyticsSender>(std::move(config)));
    }
    return analytics;
}

AnalyticsServices system_analytics_services() {
    // Nanoseconds become milliseconds: 1,500,000,000 gives 1500.
    return {[] { return os::wall_ns() / 1'000'000u; }, [] { return new_device_id(); },
            [](std::string_view line) { log_line(line); }};
}

}  // namespace torva::upkeep
