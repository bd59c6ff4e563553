/*
 * Turns an abnormal stop into a saved crash record and, when allowed, a fresh process. Settings
 * are handed over once and published through an atomic flag, so a rescue on another thread sees
 * either none or the complete set. The record links the runs: a rescue reads the previous one to
 * count stops in a row, and the next start-up reads it to log and send it.
 */
#include "upkeep/rescue.h"

#include "core/watchdog.h"
#include "upkeep/analytics.h"

namespace torva::upkeep {

std::uint32_t stops_in_a_row(const std::optional<Crash>& previous, std::uint64_t now) {
    if (!previous) return 1;
    // Guards the unsigned subtraction: with the clock set back from 1000 to 900 it would wrap to a
    // huge number and restart the count.
    const std::uint64_t passed = now > previous->unix ? now - previous->unix : 0;
    if (passed > 120) return 1;
    // Saturates, since a wrap to 0 would allow restarts again.
    return previous->in_a_row == UINT32_MAX ? UINT32_MAX : previous->in_a_row + 1;
}

bool Rescue::configure(CrashSettings settings) {
    // claimed_ picks the one writer; configured_ is stored only after settings_ is filled, so the
    // acquire load in settings() cannot expose a half-moved value.
    if (claimed_.exchange(true)) return false;
    settings_ = std::move(settings);
    configured_.store(true, std::memory_order_release);
    return true;
}

const CrashSettings* Rescue::settings() const noexcept {
    return configured_.load(std::memory_order_acquire) ? &settings_ : nullptr;
}

bool Rescue::rescue(std::string_view kind, std::string_view at, std::string_view thread, std::string_view message) {
    if (ran_.exchange(true)) return false;
    // The rescue itself may take a while; it is no hang of the main thread.
    set_watchdog_deadline(0);
    const CrashSettings* settings = this->settings();
    if (settings == nullptr) return true;
    try {
        Crash crash{std::string(kind), std::string(at), std::string(thread), std::string(message), 0, 1, false, false};
        crash.unix = services_.unix_now();
        crash.in_a_row = stops_in_a_row(read_crash(settings->record), crash.unix);
        // Counts 1 to 3 start a new instance; the fourth stop in a row does not.
        crash.restarted = crash.in_a_row < kStopsBeforeStayingClosed;
        (void)write_crash(settings->record, crash);
        services_.log("[rescue] " + crash.kind + " at " + crash.at + " (thread " + crash.thread + "): " + crash.message +
                      "; " + (crash.restarted ? "starting again" : "stopped too often in a row, staying closed"));
        if (services_.remove_tray_icon) services_.remove_tray_icon();
        if (crash.restarted && services_.start_process)
            services_.start_process(settings->executable, {"--restarted", std::to_string(services_.process_id)});
    } catch (...) {
        // Out of memory while rescuing: the process still ends.
    }
    return true;
}

void report_last_stop(const CrashSettings& settings, const std::function<void(std::string_view)>& log,
                      Analytics& analytics) {
    std::optional<Crash> crash = read_crash(settings.record);
    if (!crash || crash->reported) return;
    // Saved before the report is sent, so a run that dies in between does not send it twice; a
    // failed save is logged and the report still goes out.
    crash->reported = true;
    if (const auto written = write_crash(settings.record, *crash); !written)
        log("[rescue] cannot mark the last stop reported: " + written.error());
    log("[rescue] the last run stopped: " + crash->kind + " at " + crash->at + " (thread " + crash->thread + ")");
    analytics.track(AnalyticsEvent::Error, {{"error_code", crash->kind},
                                            {"crash_at", crash->at},
                                            {"crash_thread", crash->thread},
                                            {"restarted", crash->restarted},
                                            {"in_a_row", static_cast<std::int64_t>(crash->in_a_row)}});
}

}  // namespace torva::upkeep
