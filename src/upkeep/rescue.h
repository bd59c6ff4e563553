// What happens when the program stops abnormally: the stop is recorded in
// "crash.json", the tray icon removed and a new instance started, unless the
// program has stopped too often in a row. At the next start the record is
// logged and reported once.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "upkeep/crash_record.h"

namespace torva::upkeep {

class Analytics;

// Set once at start-up, before the fatal-error hook is installed. Until then
// a stop is neither recorded nor followed by a restart.
struct CrashSettings {
    std::filesystem::path executable;
    std::filesystem::path record;  // the data folder's "crash.json"
    bool debug = false;            // APP_DEBUG is "1"
};

// What a rescue needs of the system; the shell gives the real ones.
struct RescueServices {
    std::function<std::uint64_t()> unix_now;  // whole seconds since 1970
    std::function<void(std::string_view)> log;
    // Removes the tray icon when there is one.
    std::function<void()> remove_tray_icon;
    // Starts the executable with these arguments without waiting for it.
    std::function<void(const std::filesystem::path&, const std::vector<std::string>&)> start_process;
    std::uint64_t process_id = 0;
};

// Stops in a row: a stop more than 120 s after the previous one starts the
// count again; a clock that went backwards counts as no time passed.
std::uint32_t stops_in_a_row(const std::optional<Crash>& previous, std::uint64_t now);
inline constexpr std::uint32_t kStopsBeforeStayingClosed = 4;

class Rescue {
public:
    explicit Rescue(RescueServices services) : services_(std::move(services)) {}
    Rescue(const Rescue&) = delete;
    Rescue& operator=(const Rescue&) = delete;

    // The first call wins; false for a later one.
    bool configure(CrashSettings settings);
    const CrashSettings* settings() const noexcept;

    // Records the stop and starts a new instance when allowed; true when the
    // caller should now end the process. Only the first call of the process
    // acts (one atomic exchange); every later one, from any thread, returns
    // false at once.
    bool rescue(std::string_view kind, std::string_view at, std::string_view thread, std::string_view message);

private:
    RescueServices services_;
    std::atomic<bool> ran_{false};
    std::atomic<bool> configured_{false};
    std::atomic<bool> claimed_{false};
    CrashSettings settings_;
};

// At start-up: a record not yet reported is marked reported, logged once and
// sent as "character_app_error" (never with its message text).
void report_last_stop(const CrashSettings& settings, const std::function<void(std::string_view)>& log,
                      Analytics& analytics);

}  // namespace torva::upkeep
