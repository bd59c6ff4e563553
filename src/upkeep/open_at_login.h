// "Open at login": the per-user Run value that starts the program at login,
// switched on once by default for an installed program and then left to the
// user, and the menu item's operations.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "upkeep/run_registry.h"

namespace torva::upkeep {

// The Run value's text, when there is one.
std::optional<std::string> run_entry(RunRegistry& registry, std::string_view name);

// The Run value exists and the start-up manager has not disabled it (the
// approval value is missing, empty, or has bit 0 of its first byte clear).
bool is_open_at_login(RunRegistry& registry, std::string_view name);

// Writes the quoted executable path; a failure is logged
// "[app] open at login: {error}".
bool write_run_entry(RunRegistry& registry, std::string_view name, std::string_view exe,
                     std::vector<std::string>& lines);

// On: writes the Run value and deletes the approval value, so that an entry
// disabled in the start-up manager is enabled again. Off: deletes the Run
// value. Failures of the deletes are ignored; false when the write failed.
bool set_open_at_login(RunRegistry& registry, bool on, std::string_view name, std::string_view exe,
                       std::vector<std::string>& lines);

// At start-up of an installed program: the first time, turns open at login
// on and notes it in the settings (which the caller then saves); later, only
// rewrites a Run value that points elsewhere, and leaves a deleted one
// deleted.
void apply_open_at_login_default(RunRegistry& registry, Settings& settings, std::string_view name,
                                 std::string_view exe, std::vector<std::string>& lines);

// The menu item: flips the state and returns it as read back.
bool toggle_open_at_login(RunRegistry& registry, std::string_view name, std::string_view exe,
                          std::vector<std::string>& lines);

}  // namespace torva::upkeep
