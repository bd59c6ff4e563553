// The character window's press, move and release: the drag threshold, the
// carry offset, and what the window procedure is told to do.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "desktop/character_pointer.h"

namespace torva::desktop {
namespace {

using testing::Lines;
using testing::Rig;

// Each part starts with a space and substr(1) cuts the first one off. The order of the parts is
// fixed here, so expected texts must follow it; a reply that asks for nothing becomes "-".
std::string describe(const PointerReply& r) {
    std::string out;
    if (r.capture) out += " capture";
    if (r.track_leave) out += " track-leave";
    if (r.move_window) out += " move " + std::to_string(r.move_window->x) + "," + std::to_string(r.move_window->y);
    if (r.keep_on_screen_and_save) out += " keep-and-save";
    return out.empty() ? "-" : out.substr(1);
}

TEST(CharacterPointer, PressMoveTwoPixelsReleaseIsAPlainClick) {
    Rig rig(ControllerSetup{});
    CharacterPointer pointer;
    // The first point is the cursor and the second the window's corner, so the grip here is 50,100
    // into the window.
    EXPECT_EQ(describe(pointer.press({500, 400}, {450, 300})), "capture");
    EXPECT_EQ(describe(pointer.move(1.0, {502, 400}, 1.0, rig.controller)), "track-leave");
    EXPECT_EQ(describe(pointer.move(1.1, {500, 402}, 1.0, rig.controller)), "-");
    EXPECT_EQ(pointer.state(), DragState::Pressed);
    // Release asks for leave tracking again, although the first move had already asked for it.
    EXPECT_EQ(describe(pointer.release(1.2, true, rig.controller)), "track-leave");
    EXPECT_EQ(pointer.state(), DragState::None);
    EXPECT_EQ(rig.take(), Lines{"SetInput behavior::pointerHover 1"}) << "no heldContact, no save";
}

TEST(CharacterPointer, CarryingMovesTheWindowWithThePressOffsetAndTheDropSaves) {
    Rig rig(ControllerSetup{});
    CharacterPointer pointer;
    pointer.press({500, 400}, {450, 300});
    // The window goes to the cursor less the grip: 503 - 50 = 453 and 400 - 100 = 300.
    EXPECT_EQ(describe(pointer.move(1.0, {503, 400}, 1.0, rig.controller)), "track-leave move 453,300")
        << "3 px is the threshold at 100 %";
    EXPECT_EQ(pointer.state(), DragState::Carrying);
    // The offset stays that of the press: 400 - 50 = 350 and 900 - 100 = 800.
    EXPECT_EQ(describe(pointer.move(1.5, {400, 900}, 1.0, rig.controller)), "move 350,800");
    EXPECT_EQ(describe(pointer.release(2.0, true, rig.controller)), "track-leave keep-and-save");
    // The carry began at 1.0 and ended at 2.0, hence a grab of 1 second.
    EXPECT_EQ(rig.take(), (Lines{"SetInput behavior::pointerHover 1", "SetInput behavior::heldContact 1 interrupt",
                                 "SetInput behavior::heldContact 0", "note grab 1"}));
}

TEST(CharacterPointer, TheThresholdGrowsWithTheScale) {
    Rig rig(ControllerSetup{});
    CharacterPointer pointer;
    pointer.press({0, 0}, {0, 0});
    // The distance is the straight line, the root of 32, and not the 4 px along each axis. The
    // second move, at exactly 6 px, starts the carry.
    EXPECT_EQ(describe(pointer.move(1.0, {4, 4}, 2.0, rig.controller)), "track-leave") << "5.7 px < 6 px";
    EXPECT_EQ(describe(pointer.move(1.0, {6, 0}, 2.0, rig.controller)), "move 6,0");
}

TEST(CharacterPointer, HoverEndsWhenTheCursorLeaves) {
    Rig rig(ControllerSetup{});
    CharacterPointer pointer;
    pointer.move(1.0, {10, 10}, 1.0, rig.controller);
    pointer.leave(2.0, rig.controller);
    EXPECT_FALSE(pointer.tracking_leave());
    EXPECT_EQ(describe(pointer.move(3.0, {10, 10}, 1.0, rig.controller)), "track-leave") << "tracking again";
    // The hover lasted from 1.0 to 2.0. Its note comes last because the rig lists commands before
    // notes, although that hover ended before the second one began.
    EXPECT_EQ(rig.take(), (Lines{"SetInput behavior::pointerHover 1", "SetInput behavior::pointerHover 0",
                                 "SetInput behavior::pointerHover 1", "note hover 1"}));
}

TEST(CharacterPointer, LeavingWhileCarryingKeepsTheHover) {
    Rig rig(ControllerSetup{});
    CharacterPointer pointer;
    pointer.press({0, 0}, {0, 0});
    pointer.move(1.0, {10, 0}, 1.0, rig.controller);
    pointer.leave(1.5, rig.controller);
    // The cursor can fall outside the window during a carry, so leaving must not end the hover
    // while the character is held.
    EXPECT_TRUE(rig.controller.hovering());
    // The capture lost with the cursor elsewhere: the carry ends and so does the hover.
    EXPECT_EQ(describe(pointer.release(2.0, false, rig.controller)), "keep-and-save");
    EXPECT_FALSE(rig.controller.hovering());
    EXPECT_FALSE(rig.controller.held());
}

}  // namespace
}  // namespace torva::desktop
