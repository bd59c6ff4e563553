// The upkeep services as the shell starts, ticks and ends them: updates
// (configured at start, polled by the tick, installed at the end) and the
// open-at-login default.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "core/app.h"
#include "core/character.h"
#include "core/environment.h"
#include "core/settings.h"
#include "upkeep/updater.h"
#include "win/win.h"

namespace torva::win {

// Start-up: whether and where this run looks for updates. The updater wakes
// the message window when a check ends.
std::unique_ptr<upkeep::Updater> start_updates(const Environment& env, const Character& character, bool installed,
                                               HWND message_window);

// Start-up of an installed program: the open-at-login default or repair.
void apply_open_at_login(Settings& settings, const Character& character, const std::filesystem::path& exe);

// The menu item "Open at login": whether it is checked, and choosing it
// (returns the state read back).
bool open_at_login_checked(const Character& character);
bool choose_open_at_login(const Character& character, const std::filesystem::path& exe);

// The tick: collects the check, starts a due one, and queues the exit for
// the update when the user is idle. Returns the seconds until the next
// update work.
double poll_updates(upkeep::Updater* updater, double now);

// Shutdown, for the reasons quit and update: the downloaded package's
// installer.
void install_downloaded_update(const upkeep::Updater* updater, ExitReason reason);

}  // namespace torva::win
