// What the application tells analytics about the user's doings and the
// character's: the menu's settings and the pointer controller's notes.
#pragma once

#include <string_view>
#include <vector>

#include "desktop/controller_notes.h"

namespace torva::win {

struct AppState;

// A setting the user changed from the menu: "sound" or "open_at_login".
void setting_changed(AppState& state, std::string_view setting, bool on);

// The controller's notes: events for analytics, flags for the settings.
void record_notes(AppState& state, const std::vector<desktop::ControllerNote>& notes, double now);

}  // namespace torva::win
