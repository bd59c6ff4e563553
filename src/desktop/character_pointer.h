// The character window's pointer gestures as a small state machine: the
// window procedure passes the points of each mouse message and carries out
// what comes back (capture, leave tracking, moving the window, keeping it on
// screen and saving where it was dropped). Hover and hold go to the
// controller.
#pragma once

#include <cstdint>
#include <optional>

#include "desktop/display_monitor.h"
#include "desktop/pointer_controller.h"

namespace torva::desktop {

enum class DragState : std::uint8_t { None, Pressed, Carrying };

// What the window procedure does after a message, in this order.
struct PointerReply {
    bool capture = false;              // capture the mouse
    bool track_leave = false;          // request `TME_LEAVE` for the window
    std::optional<Point> move_window;  // new top-left corner, size and z-order unchanged
    bool keep_on_screen_and_save = false;
};

class CharacterPointer {
public:
    // `WM_LBUTTONDOWN` with a player: the press point from the message
    // position and the window's top-left corner.
    PointerReply press(Point press_point, Point window_origin);

    // `WM_MOUSEMOVE` with a player, after the desktop was marked in use.
    // `cursor` is the cursor position now; `scale` the window's current scale.
    PointerReply move(double now, Point cursor, double scale, PointerController& controller);

    // The end of a press (`WM_LBUTTONUP` after releasing the capture, or the
    // capture lost). `cursor_over_character`: the window under the cursor is
    // the character window or has it as root ancestor.
    PointerReply release(double now, bool cursor_over_character, PointerController& controller);

    // `WM_MOUSELEAVE` with a player.
    void leave(double now, PointerController& controller);

    DragState state() const noexcept { return state_; }
    bool press_active() const noexcept { return state_ != DragState::None; }
    bool tracking_leave() const noexcept { return tracking_leave_; }

private:
    DragState state_ = DragState::None;
    Point press_point_;
    Point window_origin_;
    bool tracking_leave_ = false;
};

}  // namespace torva::desktop
