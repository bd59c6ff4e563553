// What the controller's notes change in the settings, and how the player's
// notices read in the debug log.
#include <gtest/gtest.h>

#include "desktop/controller_notes.h"
#include "desktop/notice_text.h"

namespace torva::desktop {
namespace {

TEST(RecordInSettings, IntroShownAndFirstCarryFiredAreKept) {
    Settings settings;
    // The result tells whether a setting changed. These two notes touch none, so it is false and
    // the settings still equal the defaults.
    EXPECT_FALSE(record_in_settings({note::FirstDisplayed{}, note::Interaction{"hover", 0.2}}, settings));
    EXPECT_EQ(settings, Settings{});
    EXPECT_TRUE(record_in_settings({note::FirstCarryFired{}}, settings));
    EXPECT_TRUE(settings.first_carry_played);
    EXPECT_FALSE(settings.intro_played);
    EXPECT_FALSE(record_in_settings({note::FirstCarryFired{}}, settings)) << "already kept";
    // One note that changes something is enough for true, even when another in the same list
    // changes nothing.
    EXPECT_TRUE(record_in_settings({note::ActionUsed{"action::hello"}, note::IntroShown{}}, settings));
    EXPECT_TRUE(settings.intro_played);
}

TEST(NoticeDebugText, VariantNameAndFields) {
    // The debug text writes the parsed value out again rather than the source text, so the space
    // after the colon is gone in the expected line.
    auto movement = json::parse(R"({"dx": 10})");
    ASSERT_TRUE(movement.ok());
    EXPECT_EQ(notice_debug_text(player::Pose{"rest"}), R"(Pose { pose: "rest" })");
    EXPECT_EQ(notice_debug_text(player::Clip{"intro", 1.0}), R"(Clip { clip: "intro", rate: 1.0 })");
    EXPECT_EQ(notice_debug_text(player::ReactionDone{"flower", true}), R"(ReactionDone { name: "flower", used: true })");
    EXPECT_EQ(notice_debug_text(player::Movement{"walk", movement.value(), 1.5}),
              R"(Movement { edge: "walk", movement: {"dx":10}, seconds: 1.5 })");
    // The newline has to come out as a backslash and an n, which keeps the notice on one line of
    // the log.
    EXPECT_EQ(notice_debug_text(player::Error{"clip_failed", "say \"hi\"\n"}),
              R"(Error { code: "clip_failed", detail: "say \"hi\"\n" })");
}

}  // namespace
}  // namespace torva::desktop
