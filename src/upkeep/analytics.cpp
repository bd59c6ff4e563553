/*
 * Turns events into finished JSON records at once and holds them until a pass of the main loop, or
 * the end of the program, moves them to the sink. Only `tick` and `shutdown` hand records over, so
 * a burst between two passes can make a batch larger than `kBatchSize`. Without a sink the handed
 * records are dropped.
 */
#include "upkeep/analytics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace torva::upkeep {

std::string_view analytics_event_name(AnalyticsEvent event) noexcept {
    static constexpr std::array<std::string_view, 9> names = {
        "character_app_opened",     "character_app_updated", "character_app_first_displayed",
        "character_app_interacted", "character_app_show_played", "character_app_active",
        "character_app_closed",     "character_app_setting_changed", "character_app_error"};
    const auto index = static_cast<std::size_t>(event);
    return index < names.size() ? names[index] : std::string_view("character_app_unknown");
}

Analytics::Analytics(AnalyticsSetup setup, AnalyticsServices services)
    : setup_(std::move(setup)), services_(std::move(services)), last_handed_(setup_.start),
      last_active_(setup_.start) {}

void Analytics::track(AnalyticsEvent event, const Properties& properties) {
    const std::string_view name = analytics_event_name(event);
    // Logged before the enabled check, so debugging shows events even when none are queued.
    if (setup_.debug) services_.log("[analytics] " + std::string(name) + " " + format_properties(properties));
    if (!setup_.enabled) return;
    queued_.push_back(
        format_record(name, setup_.super, properties, setup_.device_id, {services_.uuid(), services_.unix_ms()}));
}

void Analytics::hand(bool force) {
    if (queued_.empty() && !force) return;
    if (sink_) sink_->hand(std::move(queued_), force);
    queued_.clear();
}

double Analytics::tick(double now) {
    if (now - last_active_ >= kHeartbeatEvery) {
        track(AnalyticsEvent::Active, {{"duration_seconds", static_cast<std::int64_t>(std::floor(now - last_active_))}});
        last_active_ = now;
    }
    if (queued_.size() >= kBatchSize || (!queued_.empty() && now - last_handed_ >= kFlushEvery)) {
        hand(false);
        last_handed_ = now;
    }
    double next = last_active_ + kHeartbeatEvery;
    // With an event waiting, the flush may come before the heartbeat: a last batch 10 s ago gives
    // 20.
    if (!queued_.empty()) next = std::min(next, last_handed_ + kFlushEvery);
    return std::max(next - now, 0.0);
}

// The duration counts from the last heartbeat, not from the start: a run of 9000 s with heartbeats
// at 3600 and 7200 closes with 1800. The forced hand must come before `close`, as the sender
// ignores batches that arrive later.
void Analytics::shutdown(std::string_view reason, double now, std::chrono::milliseconds wait) {
    track(AnalyticsEvent::Closed, {{"reason", std::string(reason)},
                                   {"duration_seconds", static_cast<std::int64_t>(std::floor(std::max(now - last_active_, 0.0)))}});
    hand(true);
    last_handed_ = now;
    if (sink_) {
        if (!sink_->close(wait)) services_.log("[analytics] the last events were not sent in time");
        sink_.reset();
    }
}

}  // namespace torva::upkeep
