// The "Open at login" menu item: whether the character opens at login, and
// turning it over.
#pragma once

namespace torva::win {

struct AppState;

bool is_open_at_login(const AppState& state);
// Turns it over; the state read back afterwards.
bool toggle_open_at_login(AppState& state);

}  // namespace torva::win
