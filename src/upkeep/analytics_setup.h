// Analytics at start-up: whether it is on, the super properties, the device
// identity and the first events of a run.
#pragma once

#include <memory>
#include <string>

#include "core/character.h"
#include "core/environment.h"
#include "core/settings.h"
#include "upkeep/analytics.h"

namespace torva::upkeep {

// On unless one of APP_API_BASE, APP_KEY or APP_CANVAS_ID is set or
// TORVA_TELEMETRY_DISABLED is "1".
bool analytics_enabled(const Environment& env);

// The capture host of this build. A test build (TORVA_TEST_BUILD) takes
// TORVA_TEST_CAPTURE_HOST instead when it is set; the product never does.
std::string analytics_capture_host(const Environment& env);

struct AnalyticsFacts {
    bool installed = false;       // runs from an installed location
    bool self_installed = false;  // started by the installer
    bool debug = false;
    double start = 0.0;           // monotonic seconds at start-up
};

Properties super_properties(const Character& character, std::string_view device_id, bool installed);

// Fills `analyticsDeviceID` when missing (a first launch), queues the opened
// event and, when the stored `analyticsVersion` differs from the character's
// version, the updated event; stores the current version. The caller saves
// the settings. Sending starts only when analytics is on and the build has a
// project key: a build without one builds and logs events but sends nothing.
std::unique_ptr<Analytics> start_analytics(const Environment& env, const Character& character, Settings& settings,
                                           const AnalyticsFacts& facts, AnalyticsServices services);

// The services of the running program: wall clock, random UUIDs, log_line.
AnalyticsServices system_analytics_services();

}  // namespace torva::upkeep
