#include "win/open_at_login.h"

#include "win/app_state.h"
#include "win/upkeep_shell.h"

namespace torva::win {

bool is_open_at_login(const AppState& state) { return open_at_login_checked(state.character); }

bool toggle_open_at_login(AppState& state) { return choose_open_at_login(state.character, state.executable_path); }

}  // namespace torva::win
