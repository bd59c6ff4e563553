// The main loop's wait while the character is on screen, and what presenting
// a frame does with the surface.
#include <gtest/gtest.h>

#include "desktop/pacing.h"

namespace torva::desktop {
namespace {

struct PaceCase {
    const char* name;
    // The rows fill this by position. Going by their names, the flags are: closed, playing,
    // holding a still, and something already asked for.
    PlayerPace pace;
    bool paused;
    double wait;
};

TEST(Pacing, Table) {
    const PaceCase table[] = {
        {"playing", {false, true, false, true}, false, 1.0 / 60},
        {"holding a still", {false, false, true, true}, false, 1.0 / 60},
        {"first content awaited", {false, false, false, true}, false, 0.05},
        {"nothing asked yet", {false, false, false, false}, false, 1.0 / 60},
        {"closed", {true, false, false, true}, false, 1.0},
        {"paused", {false, true, false, true}, true, 0.5},
        {"paused and closed", {true, false, false, false}, true, 1.0},
    };
    // Closed outranks paused: the last row waits 1.0 s, not the 0.5 s of a pause. Awaiting the
    // first content slows the loop to 0.05 s, but with nothing asked yet it stays at 1/60 s.
    for (const PaceCase& row : table) EXPECT_DOUBLE_EQ(pacing_wait(row.pace, row.paused), row.wait) << row.name;
}

TEST(Pacing, TheControllerCanOnlyShortenTheWait) {
    const PlayerPace paused_clip{false, true, false, true};
    // The third argument is the controller's next time and the fourth is now: 100.25 - 100.0 =
    // 0.25 s, which beats the 0.5 s of a pause. A time 100 s away leaves the 0.5 s alone, and so
    // does having no time at all.
    EXPECT_DOUBLE_EQ(player_wait(paused_clip, true, 100.25, 100.0), 0.25);
    EXPECT_DOUBLE_EQ(player_wait(paused_clip, true, 200.0, 100.0), 0.5);
    EXPECT_DOUBLE_EQ(player_wait(paused_clip, true, 90.0, 100.0), 0.0) << "overdue: at once";
    EXPECT_DOUBLE_EQ(player_wait(paused_clip, true, std::nullopt, 100.0), 0.5);
}

TEST(IdleSuppressed, WhilePausedOrOnBatterySaver) {
    EXPECT_FALSE(idle_suppressed(false, 0));
    EXPECT_TRUE(idle_suppressed(true, 0));
    EXPECT_TRUE(idle_suppressed(false, 1));
    EXPECT_FALSE(idle_suppressed(false, 2)) << "only the value 1 means battery saver";
}

// Joins the steps that are set, in an order fixed here, so the text shows which steps a plan has
// but not their sequence. Each word brings a leading space, and substr(1) drops the first one.
std::string describe(const PresentPlan& p) {
    std::string out;
    if (p.make_surface) out += " make";
    if (p.clear) out += " clear";
    if (p.copy) out += " copy";
    if (p.present) out += " present";
    return out.empty() ? "nothing" : out.substr(1);
}

TEST(PresentPlan, Table) {
    const FrameSize f200{200, 200};
    EXPECT_EQ(describe(plan_present(std::nullopt, 0, std::nullopt)), "nothing") << "no frame, no surface";
    EXPECT_EQ(describe(plan_present(std::nullopt, 0, f200)), "clear present") << "no frame yet: transparent";
    // A frame needs four bytes a pixel, here 160000. The last argument is the size of the existing
    // surface; when it is missing or differs from the frame, a new one is made first.
    EXPECT_EQ(describe(plan_present(f200, 200 * 200 * 4, std::nullopt)), "make copy present");
    EXPECT_EQ(describe(plan_present(f200, 200 * 200 * 4, f200)), "copy present") << "the surface is reused";
    EXPECT_EQ(describe(plan_present(FrameSize{400, 400}, 400 * 400 * 4, f200)), "make copy present");
    // With 159999 bytes the copy would read past the end of the buffer, so the existing surface is
    // presented as it is.
    EXPECT_EQ(describe(plan_present(f200, 200 * 200 * 4 - 1, f200)), "present") << "a short buffer is not copied";
    EXPECT_EQ(describe(plan_present(FrameSize{0, 200}, 0, f200)), "nothing");
}

}  // namespace
}  // namespace torva::desktop
