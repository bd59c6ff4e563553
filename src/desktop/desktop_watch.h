// Whether the character plays: the session, the screen, sleep and
// full-screen games decide, and the system's notices keep the window on top
// and on screen. The tick hands each queued notice here and carries out the
// steps that come back, in order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/app.h"

namespace torva::desktop {

struct DesktopState {
    bool locked = false;
    bool screen_off = false;
    bool full_screen = false;
    bool asleep = false;
    bool playing = true;
};

namespace step {
struct Redraw {};                // set the redraw-requested flag (with a player)
struct Show {};                  // `SW_SHOWNOACTIVATE`, then bring to front
struct BringToFront {};          // `HWND_TOPMOST` without moving, sizing or activating
struct KeepOnScreen {};          // `keep_on_screen` of the character window
struct RegisterDisplayState {};  // register the display-state notification again
struct AddTrayIcon {};           // `NIM_ADD` again
struct SetPaused {               // the player's paused flag (with a player), the mixer with it
    bool paused = false;
};
struct Log {
    std::string line;
};
}  // namespace step

using ShellStep = std::variant<step::Redraw, step::Show, step::BringToFront, step::KeepOnScreen,
                               step::RegisterDisplayState, step::AddTrayIcon, step::SetPaused, step::Log>;
using ShellSteps = std::vector<ShellStep>;

// `SHQueryUserNotificationState` is `QUNS_RUNNING_D3D_FULL_SCREEN`; asked only
// when a notice needs it.
using FullScreenQuery = std::function<bool()>;

// `QUERY_USER_NOTIFICATION_STATE` values the full-screen query tells apart.
inline constexpr int quns_running_d3d_full_screen = 3;
inline constexpr int quns_presentation_mode = 4;

// Only a Direct3D program in full screen (a game) counts; presentation mode
// and a failed query (none) do not.
bool is_full_screen_game(std::optional<int> notification_state) noexcept;

// One notice; unknown kinds and session events are ignored.
ShellSteps handle_notice(SystemNotice notice, DesktopState& state, const FullScreenQuery& full_screen);

// The pause rule: playing follows the four conditions.
void apply_pause_rule(DesktopState& state, ShellSteps& steps);

// The desktop is evidently in use (a mouse move over the character, a second
// start): stale locked, screen-off and asleep flags are cleared.
ShellSteps desktop_in_use(DesktopState& state);

}  // namespace torva::desktop
