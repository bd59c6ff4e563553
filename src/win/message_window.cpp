#include "win/message_window.h"

#include <wtsapi32.h>

#include "core/app.h"
#include "core/log.h"
#include "win/app_state.h"
#include "win/icons.h"
#include "win/main_loop.h"

namespace torva::win {
namespace {

// The kinds of system notice the tick handles.
constexpr std::uint8_t kSessionChange = 0;
constexpr std::uint8_t kScreenPower = 1;
constexpr std::uint8_t kSuspend = 2;
constexpr std::uint8_t kResume = 3;
constexpr std::uint8_t kDisplaysChanged = 4;
constexpr std::uint8_t kSecondInstance = 5;
constexpr std::uint8_t kTaskbarCreated = 7;

void power_notice(WPARAM event, LPARAM data) {
    switch (event) {
        case PBT_POWERSETTINGCHANGE: {
            const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(data);
            if (setting == nullptr || setting->PowerSetting != GUID_CONSOLE_DISPLAY_STATE || setting->DataLength == 0)
                return;
            // 0 off, 1 on, 2 dimmed: dimmed counts as on.
            push_notice(make_notice(kScreenPower, setting->Data[0] != 0 ? 1 : 0, 0));
            return;
        }
        case PBT_APMSUSPEND:
            push_notice(make_notice(kSuspend, 0, 0));
            return;
        case PBT_APMRESUMESUSPEND:
        case PBT_APMRESUMEAUTOMATIC:
            push_notice(make_notice(kResume, 0, 0));
            return;
        default:
            return;
    }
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
        push_notice(make_notice(kTaskbarCreated, 0, 0));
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
            push_notice(make_notice(kSecondInstance, 0, 0));
            return 0;
        case kRescueTest:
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
            push_notice(make_notice(kSessionChange, 0, static_cast<std::uint32_t>(wparam)));
            return 0;
        case WM_DISPLAYCHANGE:
            push_notice(make_notice(kDisplaysChanged, 0, 0));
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
