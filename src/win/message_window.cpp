#include "win/message_window.h"

#include <wtsapi32.h>

#include "core/app.h"
#include "core/log.h"
#include "desktop/system_notice.h"
#include "win/app_state.h"
#include "win/icons.h"
#include "win/crash_hooks.h"
#include "win/main_loop.h"

namespace torva::win {
namespace {

using desktop::NoticeKind;

void power_notice(WPARAM event, LPARAM data) {
    const auto* setting = event == PBT_POWERSETTINGCHANGE ? reinterpret_cast<const POWERBROADCAST_SETTING*>(data) : nullptr;
    const bool display_state = setting != nullptr && setting->PowerSetting == GUID_CONSOLE_DISPLAY_STATE;
    const std::span<const std::uint8_t> bytes =
        display_state ? std::span<const std::uint8_t>(setting->Data, setting->DataLength) : std::span<const std::uint8_t>();
    if (const auto notice = desktop::power_broadcast_notice(event, display_state, bytes)) push_notice(*notice);
}

}  // namespace

std::unique_ptr<MessageWindow> MessageWindow::create(HINSTANCE instance, const std::wstring& class_name,
                                                     const std::filesystem::path& executable_folder) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.lpszClassName = class_name.c_str();
    // The class keeps its icons for the life of the process.
    wc.hIcon = load_icon(executable_folder, 32).release();
    wc.hIconSm = load_icon(executable_folder, 16).release();
    if (!RegisterClassExW(&wc)) return nullptr;
    std::unique_ptr<MessageWindow> self(new MessageWindow());
    self->taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
    self->window_ = CreateWindowExW(WS_EX_TOOLWINDOW, class_name.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    instance, self.get());
    if (self->window_ == nullptr) return nullptr;
    return self;
}

MessageWindow::~MessageWindow() {
    if (window_ == nullptr) return;
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

LRESULT CALLBACK MessageWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    self->window_ = window;
    return self->handle_message(message, wparam, lparam);
}

LRESULT MessageWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (taskbar_created_ != 0 && message == taskbar_created_) {
        push_notice(desktop::make_notice(NoticeKind::TaskbarCreated));
        return 0;
    }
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
            push_notice(desktop::make_notice(NoticeKind::SecondInstance));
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
        case WM_POWERBROADCAST:
            power_notice(wparam, lparam);
            return TRUE;
        case WM_WTSSESSION_CHANGE:
            if (const auto notice = desktop::session_change_notice(wparam)) push_notice(*notice);
            return 0;
        case WM_DISPLAYCHANGE:
            push_notice(desktop::make_notice(NoticeKind::DisplaysChanged));
            return 0;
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
    return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace torva::win
