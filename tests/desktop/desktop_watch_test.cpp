// The system's notices and the pause rule: what each notice changes, the
// exact log lines, and the steps the shell is asked to take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/overload.h"
#include "desktop/desktop_watch.h"
#include "desktop/system_notice.h"

namespace torva::desktop {
namespace {

using Lines = std::vector<std::string>;

// There is no catch-all handler, so a new kind of step fails to compile until it is given a text
// here.
std::string describe(const ShellStep& s) {
    return std::visit(Overload{
                          [](const step::Redraw&) { return std::string("redraw"); },
                          [](const step::Show&) { return std::string("show"); },
                          [](const step::BringToFront&) { return std::string("bring to front"); },
                          [](const step::KeepOnScreen&) { return std::string("keep on screen"); },
                          [](const step::RegisterDisplayState&) { return std::string("register display state"); },
                          [](const step::AddTrayIcon&) { return std::string("add tray icon"); },
                          [](const step::SetPaused& p) { return std::string(p.paused ? "pause" : "resume"); },
                          [](const step::Log& l) { return "log " + l.line; },
                      },
                      s);
}

// Keeps the order of the steps, which the tests compare along with their content.
Lines describe(const ShellSteps& steps) {
    Lines out;
    for (const ShellStep& s : steps) out.push_back(describe(s));
    return out;
}

// A desktop whose full-screen query answers `game`, counting the questions.
struct Desk {
    DesktopState state;
    bool game = false;
    int queries = 0;

    // The state carries over from one notice to the next, so each expectation depends on the
    // notices before it. The query is passed as a function, which lets the test see whether a
    // notice asked about a game at all.
    Lines notice(SystemNotice n) {
        return describe(handle_notice(n, state, [this] {
            ++queries;
            return game;
        }));
    }
};

// A notice is a kind, a small flag and a data value; for session changes the data is the Windows
// session code.
const SystemNotice lock = make_notice(NoticeKind::SessionChange, 0, wts_session_lock);
const SystemNotice unlock = make_notice(NoticeKind::SessionChange, 0, wts_session_unlock);
const SystemNotice foreground = make_notice(NoticeKind::ForegroundChanged);

// The line lists all four causes of a pause, whichever of them set it off.
const std::string paused_locked = "log [app] paused (locked true, screen off false, full-screen game false, asleep false)";

TEST(DesktopWatch, LockThenUnlock) {
    Desk desk;
    // The log line comes before the pause itself.
    EXPECT_EQ(desk.notice(lock), (Lines{paused_locked, "pause"}));
    EXPECT_FALSE(desk.state.playing);
    EXPECT_EQ(desk.notice(lock), Lines{}) << "already paused";
    // Here the redraw comes ahead of the resume.
    EXPECT_EQ(desk.notice(unlock), (Lines{"redraw", "log [app] playing again", "resume"}));
    EXPECT_TRUE(desk.state.playing);
    // A disconnected console counts as locked, down to the same log line, and connecting it again
    // counts as an unlock.
    EXPECT_EQ(desk.notice(make_notice(NoticeKind::SessionChange, 0, wts_console_disconnect)),
              (Lines{paused_locked, "pause"}));
    EXPECT_EQ(desk.notice(make_notice(NoticeKind::SessionChange, 0, wts_console_connect)),
              (Lines{"redraw", "log [app] playing again", "resume"}));
    EXPECT_EQ(desk.notice(make_notice(NoticeKind::SessionChange, 0, 5)), Lines{}) << "a logon is ignored";
}

TEST(DesktopWatch, LockDuringAFullScreenGameStaysPausedUntilTheForegroundChanges) {
    Desk desk;
    desk.game = true;
    EXPECT_EQ(desk.notice(foreground),
              (Lines{"bring to front",
                     "log [app] paused (locked false, screen off false, full-screen game true, asleep false)", "pause"}));
    // The game has already paused playing, so a second cause brings no new step and no second log
    // line.
    EXPECT_EQ(desk.notice(lock), Lines{});
    // Unlocking still redraws, but playing stays off because the game is still recorded as
    // running.
    EXPECT_EQ(desk.notice(unlock), Lines{"redraw"});
    EXPECT_FALSE(desk.state.playing);
    desk.game = false;
    EXPECT_EQ(desk.notice(foreground), (Lines{"bring to front", "log [app] playing again", "resume"}));
    // The two foreground notices asked once each; the lock and the unlock used the stored answer.
    EXPECT_EQ(desk.queries, 2) << "only foreground changes ask";
}

TEST(DesktopWatch, PresentationModeDoesNotCountAsAGame) {
    EXPECT_TRUE(is_full_screen_game(quns_running_d3d_full_screen));
    EXPECT_FALSE(is_full_screen_game(quns_presentation_mode));
    EXPECT_FALSE(is_full_screen_game(std::nullopt)) << "a failed query";
    Desk desk;
    // The query's answer goes through the same rule, so a presentation leads to no pause: the
    // foreground notice only brings the window to the front.
    desk.game = is_full_screen_game(quns_presentation_mode);
    EXPECT_EQ(desk.notice(foreground), Lines{"bring to front"});
    EXPECT_TRUE(desk.state.playing);
}

TEST(DesktopWatch, AStaleScreenOffFlagIsClearedByTheDesktopInUse) {
    Desk desk;
    EXPECT_EQ(desk.notice(make_notice(NoticeKind::ScreenPower, 0)),
              (Lines{"log [app] paused (locked false, screen off true, full-screen game false, asleep false)", "pause"}));
    // Use of the desktop proves that it is unlocked, lit and awake, so a flag that missed its
    // closing notice is corrected. The redraw comes last here, unlike after an unlock.
    EXPECT_EQ(describe(desktop_in_use(desk.state)),
              (Lines{"log [app] the desktop is in use: not locked, screen on, awake", "log [app] playing again",
                     "resume", "redraw"}));
    EXPECT_EQ(describe(desktop_in_use(desk.state)), Lines{}) << "nothing stale: nothing to do";
}

TEST(DesktopWatch, TheDesktopInUseLeavesAFullScreenGamePaused) {
    Desk desk;
    desk.game = true;
    desk.notice(foreground);
    desk.notice(lock);
    // The lock flag is cleared, hence the log line and the redraw. The full-screen flag is left
    // alone, because use of the desktop says nothing about a game, and so there is no resume.
    EXPECT_EQ(describe(desktop_in_use(desk.state)),
              (Lines{"log [app] the desktop is in use: not locked, screen on, awake", "redraw"}));
    EXPECT_FALSE(desk.state.playing);
    EXPECT_TRUE(desk.state.full_screen);
}

TEST(DesktopWatch, SleepAndWake) {
    Desk desk;
    // The sleep is logged first, then the pause it causes, with asleep now true.
    EXPECT_EQ(desk.notice(make_notice(NoticeKind::Suspend)),
              (Lines{"log [app] the computer goes to sleep",
                     "log [app] paused (locked false, screen off false, full-screen game false, asleep true)", "pause"}));
    // Display state is registered again and the window is shown and put back on screen before
    // playing resumes.
    EXPECT_EQ(desk.notice(make_notice(NoticeKind::Resume)),
              (Lines{"log [app] the computer woke up", "register display state", "show", "keep on screen",
                     "log [app] playing again", "resume", "redraw"}));
    // Sleep and wake together ask about a game just once.
    EXPECT_EQ(desk.queries, 1);
}

TEST(DesktopWatch, TheOtherNotices) {
    Desk desk;
    EXPECT_EQ(desk.notice(make_notice(NoticeKind::DisplaysChanged)), (Lines{"keep on screen", "redraw"}));
    EXPECT_EQ(desk.notice(make_notice(NoticeKind::SecondInstance)), (Lines{"show", "keep on screen", "redraw"}));
    EXPECT_EQ(desk.notice(make_notice(NoticeKind::TaskbarCreated)), Lines{"add tray icon"});
    // The plain make_notice takes raw numbers, so it can build kinds that the enum lacks. These
    // must do nothing, however large their fields are.
    EXPECT_EQ(desk.notice(torva::make_notice(8, 1, 1)), Lines{}) << "an unknown kind";
    EXPECT_EQ(desk.notice(torva::make_notice(0xFF, 0xFF, 0xFFFFFFFF)), Lines{});
}

TEST(SystemNotices, FromTheWindowMessages) {
    const std::uint8_t off[] = {0, 0, 0, 0};
    const std::uint8_t on[] = {1, 0, 0, 0};
    const std::uint8_t dimmed[] = {2, 0, 0, 0};
    // Read as a little-endian 32-bit number this is 65536. A check of the first byte alone would
    // take it for off.
    const std::uint8_t high_word[] = {0, 0, 1, 0};
    EXPECT_EQ(power_broadcast_notice(pbt_power_setting_change, true, off), make_notice(NoticeKind::ScreenPower, 0));
    EXPECT_EQ(power_broadcast_notice(pbt_power_setting_change, true, on), make_notice(NoticeKind::ScreenPower, 1));
    EXPECT_EQ(power_broadcast_notice(pbt_power_setting_change, true, dimmed), make_notice(NoticeKind::ScreenPower, 1))
        << "dimmed counts as on";
    EXPECT_EQ(power_broadcast_notice(pbt_power_setting_change, true, high_word),
              make_notice(NoticeKind::ScreenPower, 1));
    // One byte instead of four is still accepted and read as on; only an empty data part gives no
    // notice.
    EXPECT_EQ(power_broadcast_notice(pbt_power_setting_change, true, std::span<const std::uint8_t>{on, 1}),
              make_notice(NoticeKind::ScreenPower, 1));
    EXPECT_EQ(power_broadcast_notice(pbt_power_setting_change, true, {}), std::nullopt) << "no data part";
    // The flag tells whether the message concerns the display setting; without it the data is
    // ignored, even a valid "on".
    EXPECT_EQ(power_broadcast_notice(pbt_power_setting_change, false, on), std::nullopt) << "another setting";
    EXPECT_EQ(power_broadcast_notice(pbt_apm_suspend, false, {}), make_notice(NoticeKind::Suspend));
    // Both resume messages map to the same notice, so the handler has one wake to deal with.
    EXPECT_EQ(power_broadcast_notice(pbt_apm_resume_suspend, false, {}), make_notice(NoticeKind::Resume));
    EXPECT_EQ(power_broadcast_notice(pbt_apm_resume_automatic, false, {}), make_notice(NoticeKind::Resume));
    EXPECT_EQ(power_broadcast_notice(0xA, false, {}), std::nullopt) << "power status change";

    EXPECT_EQ(session_change_notice(7), lock);
    // Cut to 32 bits this value would be 7 and pass for a lock, so it must be refused at full
    // width.
    EXPECT_EQ(session_change_notice(0x1'0000'0007ULL), std::nullopt);

    const SystemNotice dimmed_notice = make_notice(NoticeKind::ScreenPower, 1);
    // Kind and flag take one byte each at the bottom, here 1 and 1, and the data takes the upper
    // 32 bits. The lock below has kind 0, flag 0 and data 7, which leaves just 7 shifted by 32.
    EXPECT_EQ(dimmed_notice, 0x101u);
    EXPECT_EQ(decode_notice(lock), (DecodedNotice{NoticeKind::SessionChange, 0, 7}));
    EXPECT_EQ(lock, 7ULL << 32);
    // An unknown kind decodes to no kind, but its flag and data still come through.
    EXPECT_EQ(decode_notice(torva::make_notice(9, 3, 4)), (DecodedNotice{std::nullopt, 3, 4}));
}

TEST(DesktopWatch, TheScreenComingBackOnRedrawsAndResumes) {
    Desk desk;
    desk.notice(make_notice(NoticeKind::ScreenPower, 0));
    // The vector lives until the end of the full expression, so its bytes stay valid while the
    // notice is made. A dimmed screen, value 2, is enough to resume.
    EXPECT_EQ(desk.notice(*power_broadcast_notice(pbt_power_setting_change, true, std::vector<std::uint8_t>{2, 0, 0, 0})),
              (Lines{"redraw", "log [app] playing again", "resume"}));
}

}  // namespace
}  // namespace torva::desktop
