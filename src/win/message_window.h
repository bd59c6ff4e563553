// The hidden message window: wake-ups from other threads, requests from other
// starts of the program, and the session's end.
#pragma once

#include <string>

#include "win/win.h"

namespace torva::win {

inline constexpr UINT kWakeUp = WM_APP + 1;
inline constexpr UINT kTrayCallback = WM_APP + 2;
inline constexpr UINT kSecondStart = WM_APP + 3;
inline constexpr UINT kRescueTest = WM_APP + 4;
inline constexpr UINT kEndNow = WM_APP + 5;

// Registers the class (with the program's big and small icons) and creates
// the window; null on failure, with GetLastError() set.
HWND create_message_window(HINSTANCE instance, const std::wstring& class_name);

}  // namespace torva::win
