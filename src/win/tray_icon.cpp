/*
 * Fills one notification record in the constructor and uses it for both adding and deleting the
 * icon, with added_ remembering whether the shell ever accepted it.
 */
#include "win/tray_icon.h"

#include <algorithm>

#include "win/message_window.h"

namespace torva::win {

static_assert(sizeof(NOTIFYICONDATAW) == 976, "the tray expects the full record of Vista and later");

TrayIcon::TrayIcon(HWND owner, Icon icon, const std::wstring& tip) : icon_(std::move(icon)) {
    data_.cbSize = sizeof data_;
    data_.hWnd = owner;
    data_.uID = 1;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = kTrayCallback;
    data_.hIcon = icon_.get();
    // One place is kept for the terminator: szTip holds 128 characters, so a longer tip is cut to
    // 127.
    const std::size_t n = std::min(tip.size(), std::size(data_.szTip) - 1);
    std::copy_n(tip.data(), n, data_.szTip);
    data_.szTip[n] = L'\0';
}

TrayIcon::~TrayIcon() { remove(); }

void TrayIcon::add() {
    if (Shell_NotifyIconW(NIM_ADD, &data_)) added_ = true;
}

void TrayIcon::remove() {
    if (!added_) return;
    Shell_NotifyIconW(NIM_DELETE, &data_);
    added_ = false;
}

}  // namespace torva::win
