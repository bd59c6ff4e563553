/*
 * Wraps one topmost layered window and turns its messages into calls on the owner's handlers. The
 * object's address travels through CreateWindowExW into the window's user data, where the static
 * procedure finds it again and passes each message to handle_message. The destructor cuts that
 * link before it destroys the window. Positions are screen coordinates throughout, and nothing
 * here moves the window on its own account.
 */
#include "win/character_window.h"

#include <dwmapi.h>
#include <windowsx.h>

#include "win/icons.h"

namespace torva::win {
namespace {

constexpr DWORD kExStyle = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

// The position of the message, as signed 16-bit screen coordinates.
POINT message_point() {
    // Monitors left of or above the primary one have negative coordinates, so the words must be
    // read as signed: 0xFFF6 is -10, not 65526.
    const DWORD pos = GetMessagePos();
    return POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
}

}  // namespace

bool CharacterWindow::register_class(HINSTANCE instance, const std::wstring& class_name,
                                     const std::filesystem::path& executable_folder) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = 0;  // no double-click messages: a double-click is two clicks
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.lpszClassName = class_name.c_str();
    // release() gives up ownership, because the registered class goes on using both icons after
    // this function returns.
    wc.hIcon = load_icon(executable_folder, 32).release();
    wc.hIconSm = load_icon(executable_folder, 16).release();
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    return RegisterClassExW(&wc) != 0;
}

std::unique_ptr<CharacterWindow> CharacterWindow::create(HINSTANCE instance, const std::wstring& class_name,
                                                         const std::wstring& title, int x, int y, int side,
                                                         CharacterWindowEvents events) {
    std::unique_ptr<CharacterWindow> self(new CharacterWindow());
    // The handlers are in place before the window exists, since CreateWindowExW already sends
    // messages to the procedure.
    self->events_ = std::move(events);
    self->window_ = CreateWindowExW(kExStyle, class_name.c_str(), title.c_str(), WS_POPUP, x, y, side, side, nullptr,
                                    nullptr, instance, self.get());
    // On failure the assignment above has also overwritten any handle the procedure stored during
    // creation, so the destructor has nothing to destroy.
    if (self->window_ == nullptr) return nullptr;
    // Square corners and no animations: the picture is the window. Failures
    // (older systems, Wine) change nothing else.
    const DWORD no_round = DWMWCP_DONOTROUND;
    DwmSetWindowAttribute(self->window_, DWMWA_WINDOW_CORNER_PREFERENCE, &no_round, sizeof no_round);
    const BOOL no_transitions = TRUE;
    DwmSetWindowAttribute(self->window_, DWMWA_TRANSITIONS_FORCEDISABLED, &no_transitions, sizeof no_transitions);
    return self;
}

CharacterWindow::~CharacterWindow() {
    if (window_ == nullptr) return;
    // DestroyWindow sends further messages; with the user data cleared they go to DefWindowProcW
    // instead of an object that is being torn down.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

RECT CharacterWindow::rect() const {
    RECT r{};
    GetWindowRect(window_, &r);
    return r;
}

void CharacterWindow::move_to(int x, int y) {
    SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CharacterWindow::show() {
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    bring_to_front();
}

void CharacterWindow::bring_to_front() {
    // Inserting at HWND_TOPMOST again lifts the window above other topmost windows, still without
    // activating it.
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void CharacterWindow::capture() { SetCapture(window_); }

void CharacterWindow::release_capture() { ReleaseCapture(); }

void CharacterWindow::track_leave() {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window_;
    // One request yields one WM_MOUSELEAVE, so tracking has to be asked for again after each
    // leave.
    TrackMouseEvent(&track);
}

bool CharacterWindow::under_cursor() const {
    POINT cursor{};
    if (!GetCursorPos(&cursor)) return false;
    const HWND under = WindowFromPoint(cursor);
    return under != nullptr && (under == window_ || GetAncestor(under, GA_ROOT) == window_);
}

LRESULT CALLBACK CharacterWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CharacterWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Null for messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, and for those sent
    // after the destructor cleared the link.
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    // CreateWindowExW has not returned yet during creation, and handle_message needs the handle
    // for DefWindowProcW.
    self->window_ = window;
    return self->handle_message(message, wparam, lparam);
}

LRESULT CharacterWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    // Skips handlers that are not set, which is the case for all of them after clear_events().
    auto call = [](const auto& handler, auto&&... args) {
        if (handler) handler(std::forward<decltype(args)>(args)...);
    };
    switch (message) {
        case WM_MOUSEACTIVATE:
            // The click is still delivered as a button message; only the activation is refused.
            return MA_NOACTIVATE;
        case WM_CLOSE:
            return 0;  // the character cannot be closed; Quit is in its menu
        case WM_MOUSEMOVE:
            call(events_.mouse_move, message_point());
            return 0;
        case WM_LBUTTONDOWN:
            call(events_.left_down, message_point());
            return 0;
        case WM_LBUTTONUP:
            call(events_.left_up);
            return 0;
        case WM_CAPTURECHANGED:
            // Capture passing to this same window is no loss. ReleaseCapture also leads here, with
            // a null lparam, so the owner hears capture_lost for its own release too.
            if (reinterpret_cast<HWND>(lparam) != window_) call(events_.capture_lost);
            return 0;
        case WM_MOUSELEAVE:
            call(events_.mouse_leave);
            return 0;
        case WM_RBUTTONUP:
            call(events_.right_up);
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            // The rectangle is only handed on; the owner decides whether to move. The low word is
            // the horizontal DPI, for example 144 at 150 percent.
            if (suggested) call(events_.dpi_changed, static_cast<unsigned>(LOWORD(wparam)), *suggested);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace torva::win
