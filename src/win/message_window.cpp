#include "win/message_window.h"

#include "core/app.h"
#include "core/log.h"
#include "win/app_state.h"
#include "win/crash_hooks.h"
#include "win/main_loop.h"

namespace torva::win {
namespace {

constexpr std::uint8_t kSecondInstanceNotice = 5;

LRESULT CALLBACK message_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case kWakeUp:
            return 0;
        case kTrayCallback: {
            const UINT event = LOWORD(lparam);
            if (event == WM_LBUTTONUP || event == WM_RBUTTONUP) push_command(AppCommandKind::ShowMenu, 1);
            return 0;
        }
        case kSecondStart:
            log_line("[app] another start of the program was refused");
            push_notice(make_notice(kSecondInstanceNotice, 0, 0));
            return 0;
        case kRescueTest:
            rescue_test_stop(wparam);
            return 0;
        case kEndNow:
            push_command(AppCommandKind::ExitForInstaller, wparam == 1 ? 1 : 0);
            return 0;
        case WM_TIMER:
            if (wparam == 1) {
                if (auto state = app_state().borrow()) tick(*state);
                return 0;
            }
            break;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wparam) {
                shutdown(ExitReason::SessionEnd);
                ExitProcess(0);
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

HWND create_message_window(HINSTANCE instance, const std::wstring& class_name) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = message_window_proc;
    wc.hInstance = instance;
    wc.lpszClassName = class_name.c_str();
    wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, 0));
    if (!RegisterClassExW(&wc)) return nullptr;
    return CreateWindowExW(WS_EX_TOOLWINDOW, class_name.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           instance, nullptr);
}

}  // namespace torva::win
