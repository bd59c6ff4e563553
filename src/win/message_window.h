// The hidden message window: wake-ups from other threads, requests from other
// starts of the program, the tray icon's clicks, the system's state changes
// (turned into notices for the tick) and the session's end.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "win/win.h"

namespace torva::win {

inline constexpr UINT kWakeUp = WM_APP + 1;
inline constexpr UINT kTrayCallback = WM_APP + 2;
inline constexpr UINT kSecondStart = WM_APP + 3;
inline constexpr UINT kRescueTest = WM_APP + 4;
inline constexpr UINT kEndNow = WM_APP + 5;

class MessageWindow {
public:
    // Registers the class (with the program's big and small icons) and
    // creates the window; null on failure, with GetLastError() set.
    static std::unique_ptr<MessageWindow> create(HINSTANCE instance, const std::wstring& class_name,
                                                 const std::filesystem::path& executable_folder);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    HWND handle() const noexcept { return window_; }

private:
    MessageWindow() = default;
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);

    HWND window_ = nullptr;
    UINT taskbar_created_ = 0;
};

}  // namespace torva::win
