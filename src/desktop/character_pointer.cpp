/*
 * Tells a click from a drag of the character window. A press only arms the gesture, a move past a
 * small threshold turns it into carrying, and a release ends either. Hover and hold changes go
 * straight to the controller, while window work goes back in the reply.
 */
#include "desktop/character_pointer.h"

namespace torva::desktop {

PointerReply CharacterPointer::press(Point press_point, Point window_origin) {
    press_point_ = press_point;
    window_origin_ = window_origin;
    state_ = DragState::Pressed;
    PointerReply reply;
    reply.capture = true;
    return reply;
}

PointerReply CharacterPointer::move(double now, Point cursor, double scale, PointerController& controller) {
    PointerReply reply;
    if (!tracking_leave_) {
        reply.track_leave = true;
        tracking_leave_ = true;
    }
    controller.hover(now, true);
    if (state_ == DragState::None) return reply;
    if (state_ == DragState::Pressed) {
        // Widened before subtracting, so distant points cannot overflow 32 bits.
        const double dx = static_cast<double>(std::int64_t{cursor.x} - press_point_.x);
        const double dy = static_cast<double>(std::int64_t{cursor.y} - press_point_.y);
        // At scale 1.5 the threshold is 4.5 pixels: a move by (3, 3) gives 18 < 20.25 and stays a
        // press, (4, 3) gives 25 and starts carrying.
        const double threshold = 3.0 * scale;
        if (dx * dx + dy * dy < threshold * threshold) return reply;
        controller.hold(now, true);
    }
    state_ = DragState::Carrying;
    // Measured from the press rather than the last move, so errors cannot add up: press 100,
    // origin 80, cursor 130 puts the window at 110.
    reply.move_window = Point{offset(cursor.x, std::int64_t{window_origin_.x} - press_point_.x),
                              offset(cursor.y, std::int64_t{window_origin_.y} - press_point_.y)};
    return reply;
}

PointerReply CharacterPointer::release(double now, bool cursor_over_character, PointerController& controller) {
    PointerReply reply;
    if (state_ == DragState::Carrying) {
        controller.hold(now, false);
        reply.keep_on_screen_and_save = true;
    }
    state_ = DragState::None;
    if (!cursor_over_character) {
        controller.hover(now, false);
    } else {
        reply.track_leave = true;
        tracking_leave_ = true;
    }
    return reply;
}

void CharacterPointer::leave(double now, PointerController& controller) {
    tracking_leave_ = false;
    // While carrying, hover stays on and release() settles it.
    if (state_ != DragState::Carrying) controller.hover(now, false);
}

}  // namespace torva::desktop
