// What Windows tells the program about the desktop's state: session
// changes, the console display's power, and foreground changes (through an
// out-of-context hook whose callback only queues a notice). The messages
// themselves arrive at the message window, which turns them into notices.
#pragma once

#include "win/win.h"

namespace torva::win {

class SystemWatch {
public:
    explicit SystemWatch(HWND message_window);
    ~SystemWatch();
    SystemWatch(const SystemWatch&) = delete;
    SystemWatch& operator=(const SystemWatch&) = delete;

    // Registers the display-state notification again (after a resume), the
    // previous registration first undone.
    void register_display_state();

private:
    HWND window_;
    bool session_registered_ = false;
    HPOWERNOTIFY display_state_ = nullptr;
    HWINEVENTHOOK foreground_hook_ = nullptr;
};

// A full-screen Direct3D program (a game) is in front; presentation mode
// and every failure count as no.
bool full_screen_game_in_front();

// Windows battery saver is on.
bool battery_saver_on();

}  // namespace torva::win
