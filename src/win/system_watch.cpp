/*
 * Subscribes a window to session and console display messages, hooks foreground changes, and
 * answers two direct questions about the system's state. Foreground changes don't pass through
 * that window: on_foreground queues their notice itself. The window must outlive the SystemWatch,
 * whose destructor still names it to unregister.
 */
#include "win/system_watch.h"

#include <shellapi.h>
#include <wtsapi32.h>

#include "core/app.h"

namespace torva::win {
namespace {

constexpr std::uint8_t kForegroundChanged = 6;

void CALLBACK on_foreground(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {
    push_notice(make_notice(kForegroundChanged, 0, 0));
}

}  // namespace

SystemWatch::SystemWatch(HWND message_window) : window_(message_window) {
    session_registered_ = WTSRegisterSessionNotification(window_, NOTIFY_FOR_THIS_SESSION) != FALSE;
    register_display_state();
    // An out-of-context hook calls back on the thread that set it, while that thread pumps
    // messages, so construct this on a thread with a message loop.
    foreground_hook_ = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, on_foreground, 0, 0,
                                       WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
}

SystemWatch::~SystemWatch() {
    if (foreground_hook_) UnhookWinEvent(foreground_hook_);
    if (display_state_) UnregisterPowerSettingNotification(display_state_);
    if (session_registered_) WTSUnRegisterSessionNotification(window_);
}

void SystemWatch::register_display_state() {
    if (display_state_) UnregisterPowerSettingNotification(display_state_);
    display_state_ =
        RegisterPowerSettingNotification(window_, &GUID_CONSOLE_DISPLAY_STATE, DEVICE_NOTIFY_WINDOW_HANDLE);
}

bool full_screen_game_in_front() {
    QUERY_USER_NOTIFICATION_STATE state{};
    if (FAILED(SHQueryUserNotificationState(&state))) return false;
    return state == QUNS_RUNNING_D3D_FULL_SCREEN;
}

bool battery_saver_on() {
    SYSTEM_POWER_STATUS status{};
    if (!GetSystemPowerStatus(&status)) return false;
    // mingw-w64 10 names the SystemStatusFlag byte Reserved1.
    return status.Reserved1 == 1;
}

}  // namespace torva::win
