// Usage events: built on the main thread, handed in batches to the sender
// thread "analytics", which posts them to PostHog's batch capture interface.
// Nothing here blocks or fails the application.
//
// Callers name events by their index (`AnalyticsEvent`) and give only their
// own properties; the super properties, the device id and the stamp are
// added here. The main loop calls `tick` once per pass and sleeps no longer
// than it returns; `shutdown` ends the sending at the program's end.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "upkeep/analytics_record.h"

namespace torva::upkeep {

enum class AnalyticsEvent : std::uint8_t {
    Opened = 0,          // first_launch, sound, self_installed
    Updated = 1,         // previous_version
    FirstDisplayed = 2,  // seconds_since_launch
    Interacted = 3,      // action, duration_seconds
    ShowPlayed = 4,      // action
    Active = 5,          // duration_seconds (the hourly heartbeat; `tick` sends it)
    Closed = 6,          // reason, duration_seconds (`shutdown` sends it)
    SettingChanged = 7,  // setting, value
    Error = 8,           // error_code; for a crash report crash_at, crash_thread, restarted, in_a_row
};
std::string_view analytics_event_name(AnalyticsEvent event) noexcept;

// Where batches of records go: the sender thread, or a test's list.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    // `records` oldest first; `force` at the program's end.
    virtual void hand(std::vector<std::string> records, bool force) = 0;
    // No more batches; waits at most `wait` for the last one to go out.
    // True when the sending ended in time.
    virtual bool close(std::chrono::milliseconds wait) = 0;
};

struct AnalyticsSetup {
    bool enabled = false;  // see analytics_enabled()
    bool debug = false;    // APP_DEBUG is "1": every event is logged
    std::string device_id;
    Properties super;
    double start = 0.0;  // seconds of the monotonic clock at start-up
};

struct AnalyticsServices {
    std::function<std::uint64_t()> unix_ms;  // the wall clock
    std::function<std::string()> uuid;       // a fresh version-4 UUID
    std::function<void(std::string_view)> log;
};

class Analytics {
public:
    static constexpr std::size_t kBatchSize = 20;
    static constexpr double kFlushEvery = 30.0;
    static constexpr double kHeartbeatEvery = 3600.0;

    Analytics(AnalyticsSetup setup, AnalyticsServices services);

    bool enabled() const noexcept { return setup_.enabled; }
    bool sending() const noexcept { return sink_ != nullptr; }

    // Null: events are built and logged but go nowhere.
    void start_sending(std::unique_ptr<AnalyticsSink> sink) { sink_ = std::move(sink); }

    // Builds the record; queued when enabled, logged as
    // "[analytics] {event} {properties}" when debugging.
    void track(AnalyticsEvent event, const Properties& properties = {});

    // One pass of the main loop at `now` (monotonic seconds): the hourly
    // heartbeat, and a batch handed over when 20 events wait or 30 s have
    // passed since the last one. Returns the seconds until it next wants a
    // pass (at most the heartbeat's distance).
    double tick(double now);

    // The closed event with the reason's name, then everything queued at
    // once, then the sender closed with a bounded wait.
    void shutdown(std::string_view reason, double now, std::chrono::milliseconds wait);

    std::size_t queued() const noexcept { return queued_.size(); }

private:
    void hand(bool force);

    AnalyticsSetup setup_;
    AnalyticsServices services_;
    std::unique_ptr<AnalyticsSink> sink_;
    std::vector<std::string> queued_;
    double last_handed_;
    double last_active_;
};

}  // namespace torva::upkeep
