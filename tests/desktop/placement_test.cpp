// Monitors and the window's place: which monitor a rectangle belongs to,
// what counts as visible, where the window starts, what is saved, and how it
// is brought back on screen.
#include <gtest/gtest.h>

#include <vector>

#include "desktop/placement.h"

namespace torva::desktop {
namespace {

// The work area loses 40 physical pixels at the bottom whatever the scale. Default and centred
// places are computed from the work area, so the expected numbers below depend on this 40.
DisplayMonitor monitor(const char* name, Rect area, double scale = 1.0, bool primary = false) {
    Rect work = area;
    work.bottom -= 40;  // a task bar
    return {name, area, work, scale, primary};
}

const DisplayMonitor left_screen = monitor("\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, 1.0, true);
const DisplayMonitor right_screen = monitor("\\\\.\\DISPLAY2", {1920, 0, 3840, 1080}, 2.0);
// Copies the two monitors above, so it has to stay below them: objects in one source file are
// initialised in the order they are defined.
const std::vector<DisplayMonitor> two{left_screen, right_screen};

// Turns a null result into "none", so that a failed string comparison prints a name and does not
// read through a null pointer.
const char* name_of(const DisplayMonitor* m) { return m ? m->device_name.c_str() : "none"; }

TEST(MonitorForRect, LargestOverlapWinsAndTiesGoToTheLaterMonitor) {
    EXPECT_STREQ(name_of(monitor_for_rect({1800, 0, 2000, 200}, two)), "\\\\.\\DISPLAY1") << "120 px against 80 px";
    EXPECT_STREQ(name_of(monitor_for_rect({1820, 0, 2020, 200}, two)), "\\\\.\\DISPLAY2") << "100 px each";
    EXPECT_STREQ(name_of(monitor_for_rect({9000, 9000, 9200, 9200}, two)), "\\\\.\\DISPLAY1") << "no overlap: primary";
    // With no primary monitor in the list, a rectangle that overlaps nothing falls back to the
    // first entry.
    const std::vector<DisplayMonitor> none_primary{right_screen, monitor("B", {0, 0, 10, 10})};
    EXPECT_STREQ(name_of(monitor_for_rect({9000, 9000, 9200, 9200}, none_primary)), "\\\\.\\DISPLAY2") << "first";
    EXPECT_EQ(monitor_for_rect({0, 0, 10, 10}, {}), nullptr);
    // Each side is 2^32 - 1 pixels long, so the overlap is nearly 2^64 and does not fit a signed
    // 64-bit integer. If it wrapped round to a negative number, the 10 x 10 monitor would win.
    const std::vector<DisplayMonitor> huge{monitor("H", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 1.0, false),
                                           monitor("I", {0, 0, 10, 10}, 1.0, true)};
    EXPECT_STREQ(name_of(monitor_for_rect({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, huge)), "H")
        << "an area beyond 63 bits";
}

TEST(RectVisible, NeedsFortyEightScaledPixelsBothWays) {
    EXPECT_FALSE(rect_visible({1880, 1040, 2080, 1240}, two)) << "40 x 40 at 100 %";
    // Measured against the whole monitor, not its work area: 1080 - 1032 = 48 rows count, although
    // the task bar covers 40 of them.
    EXPECT_TRUE(rect_visible({1872, 1032, 2072, 1232}, two)) << "48 x 48 at 100 %";
    EXPECT_FALSE(rect_visible({3770, 0, 3970, 200}, two)) << "70 px at 200 % needs 96";
    EXPECT_TRUE(rect_visible({3744, 0, 3944, 200}, two));
    // The overlaps with two monitors are not added up; one monitor has to show enough by itself,
    // at its own scale.
    EXPECT_FALSE(rect_visible({1880, 0, 1970, 200}, two)) << "40 px on the left one, 50 of 96 on the right one";
    EXPECT_FALSE(rect_visible({0, 0, 200, 200}, {}));
}

struct PlaceCase {
    const char* name;
    std::vector<DisplayMonitor> monitors;
    bool self_installed;
    std::optional<SavedPosition> saved;
    Rect expected;
    double scale;
};

TEST(InitialPlacement, Table) {
    const DisplayMonitor hidpi = monitor("\\\\.\\DISPLAY1", {0, 0, 2560, 1440}, 1.25, true);
    // The default corner keeps 40 logical pixels free on the right and 20 at the bottom of the
    // work area: 1920 - 200 - 40 = 1680 and 1040 - 200 - 20 = 820. At 1.25 the side is 250 and the
    // margins are 50 and 25, which gives 2260 and 1125. The centre is (1920 - 200) / 2 = 860 and
    // (1040 - 200) / 2 = 420, and it wins over a saved position. The saved x 100.4 at scale 2
    // becomes 1920 + 200.8, rounded to 2121.
    const PlaceCase table[] = {
        {"default corner", two, false, std::nullopt, {1680, 820, 1880, 1020}, 1.0},
        {"default corner scaled", {hidpi}, false, std::nullopt, {2260, 1125, 2510, 1375}, 1.25},
        {"self-installed centre", two, true, SavedPosition{"\\\\.\\DISPLAY2", 10, 10}, {860, 420, 1060, 620}, 1.0},
        {"saved on a scaled monitor", two, false, SavedPosition{"\\\\.\\DISPLAY2", 100.4, 50}, {2121, 100, 2521, 500},
         2.0},
        {"saved on a missing monitor", two, false, SavedPosition{"\\\\.\\DISPLAY9", 100, 100}, {1680, 820, 1880, 1020},
         1.0},
        {"saved showing 40 x 40", two, false, SavedPosition{"\\\\.\\DISPLAY1", 1880, 1040}, {1680, 820, 1880, 1020},
         1.0},
        {"saved far out of range", two, false, SavedPosition{"\\\\.\\DISPLAY1", 1e300, -1e300},
         {1680, 820, 1880, 1020}, 1.0},
        {"no monitors", {}, false, SavedPosition{"\\\\.\\DISPLAY1", 10, 10}, {100, 100, 300, 300}, 1.0},
    };
    for (const PlaceCase& row : table) {
        // The side of 200.0 is in logical pixels; the expected rectangles are in physical ones, so
        // a window at scale 2.0 is 400 wide.
        const Placement p = initial_placement(row.monitors, 200.0, row.self_installed, row.saved);
        EXPECT_EQ(p.window, row.expected) << row.name << ": " << p.window.left << "," << p.window.top << " "
                                          << p.window.right << "," << p.window.bottom;
        EXPECT_EQ(p.scale, row.scale) << row.name;
    }
}

TEST(WindowSide, RoundsAndNeverGoesBelowOnePixel) {
    EXPECT_EQ(window_side(200.0, 1.25), 250);
    // 0.2 rounds to 0 and is raised to 1. At the other end, 2e12 is held at the largest 32-bit
    // integer, since converting a double that is out of range is undefined.
    EXPECT_EQ(window_side(0.2, 1.0), 1);
    EXPECT_EQ(window_side(-5.0, 1.0), 1);
    EXPECT_EQ(window_side(1e12, 2.0), 2147483647);
}

TEST(PositionToSave, LogicalPixelsFromTheMonitorCorner) {
    // (2121 - 1920) / 2 = 100.5 and 100 / 2 = 50. A position saved as 100.4 therefore comes back
    // as 100.5, because the window sits on whole pixels.
    EXPECT_EQ(position_to_save({2121, 100, 2521, 500}, two), (SavedPosition{"\\\\.\\DISPLAY2", 100.5, 50.0}));
    // Offsets may be negative: the window starts 100 pixels left of the chosen monitor, and -100 /
    // 2 = -50.
    EXPECT_EQ(position_to_save({1820, 0, 2020, 200}, two), (SavedPosition{"\\\\.\\DISPLAY2", -50.0, 0.0}))
        << "equal overlap: the later monitor";
    EXPECT_EQ(position_to_save({0, 0, 200, 200}, {}), std::nullopt);
}

TEST(KeepOnScreen, AWindowThatDoesNotShowGoesToThePrimaryDefaultPlace) {
    EXPECT_EQ(keep_on_screen({100, 100, 300, 300}, two, 200.0), std::nullopt);
    EXPECT_EQ(keep_on_screen({-5000, 100, -4800, 300}, {}, 200.0), std::nullopt) << "no monitors: nothing";
    // The corner is the default one for the logical side of 200 on the primary monitor, while the
    // window keeps its own 400 x 400 size.
    const auto moved = keep_on_screen({5000, 5000, 5400, 5400}, two, 200.0);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->window, (Rect{1680, 820, 2080, 1220})) << "its size stays";
    EXPECT_EQ(moved->saved, (SavedPosition{"\\\\.\\DISPLAY1", 1680.0, 820.0}));
}

TEST(SettleAfterDrop, SavesWhereTheWindowEndsUp) {
    const Relocation stays = settle_after_drop({2121, 100, 2521, 500}, two, 200.0);
    EXPECT_EQ(stays.window, (Rect{2121, 100, 2521, 500}));
    EXPECT_EQ(stays.saved, (SavedPosition{"\\\\.\\DISPLAY2", 100.5, 50.0}));
    // The saved position belongs to the place after the move. Saving the drop point instead would
    // store a place where the window does not show.
    const Relocation moved = settle_after_drop({-5000, 0, -4800, 200}, two, 200.0);
    EXPECT_EQ(moved.window, (Rect{1680, 820, 1880, 1020}));
    EXPECT_EQ(moved.saved, (SavedPosition{"\\\\.\\DISPLAY1", 1680.0, 820.0}));
    EXPECT_EQ(settle_after_drop({0, 0, 200, 200}, {}, 200.0).saved, std::nullopt) << "no monitors: nothing saved";
}

TEST(DpiChange, ADragKeepsThePlaceButTheSizeChanges) {
    const Rect suggested{10, 20, 410, 420};
    // The scale is DPI / 96, so 192 gives 2.0 and a side of 400. During a drag there is no move,
    // as the place still follows the pointer.
    const DpiChange during_drag = dpi_change(192, suggested, 200.0, true);
    EXPECT_EQ(during_drag.scale, 2.0);
    EXPECT_EQ(during_drag.drawing_side, 400);
    EXPECT_EQ(during_drag.move_to, std::nullopt);
    // 144 / 96 = 1.5 gives a side of 300, although the suggested rectangle is 400 wide: only its
    // top left corner is used.
    const DpiChange idle = dpi_change(144, suggested, 200.0, false);
    EXPECT_EQ(idle.drawing_side, 300);
    EXPECT_EQ(idle.move_to, (Point{10, 20}));
    EXPECT_EQ(dpi_change(0, suggested, 200.0, false).scale, 1.0) << "a zero word counts as 96 DPI";
}

}  // namespace
}  // namespace torva::desktop
