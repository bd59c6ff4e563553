// The notification-area icon: id 1 on the message window, calling back with
// WM_APP+2. Added at start-up, added again when the task bar is recreated,
// removed at shutdown (and by the rescue after a crash).
#pragma once

#include <string>

#include "win/icons.h"
#include "win/win.h"

#include <shellapi.h>

namespace torva::win {

class TrayIcon {
public:
    // `tip` is the character's name, already cut to what the tip can hold.
    TrayIcon(HWND owner, Icon icon, const std::wstring& tip);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // NIM_ADD; failures are ignored (a shell without a tray shows nothing).
    void add();
    // NIM_DELETE, once.
    void remove();
    bool added() const noexcept { return added_; }

    const NOTIFYICONDATAW& data() const noexcept { return data_; }

private:
    Icon icon_;
    NOTIFYICONDATAW data_{};
    bool added_ = false;
};

}  // namespace torva::win
