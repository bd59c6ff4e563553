// The character's pop-up menu as Windows shows it: built from the portable
// menu items, tracked with the foreground dance a notification-area menu
// needs, with timer 1 ticking the application while the menu's own loop runs.
#pragma once

#include <span>

#include "desktop/menu.h"
#include "win/win.h"

namespace torva::win {

// Shows the menu owned by the message window and returns the chosen command.
// The caller must not hold the application state: the timer's ticks borrow
// it while the menu is open.
desktop::MenuCommand track_menu(HWND owner, std::span<const desktop::MenuItem> items,
                                const desktop::MenuPlacement& placement);

}  // namespace torva::win
