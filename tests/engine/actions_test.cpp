// Actions: when they finish, and whether they were used.
#include <gtest/gtest.h>

#include "scenario.h"

namespace torva::engine {
namespace {

using namespace testing;

TEST(EngineActions, UnusableActionFinishesUnusedAtOnce) {
    Scenario s(delivery("a", {"a"}, {loop("l", "a")}));
    s.at(0, Start{});
    EXPECT_EQ(s.at(10, Act{"wave", false}), (Events{"ActionDone action::wave unused"}));
    EXPECT_EQ(s.at(20, Act{"wave", true}), (Events{"ActionDone action::wave unused"}));
}

const std::string wave_doc =
    delivery("a", {"a"}, {loop("l", "a"), loop("wave_loop", "a", 1, when({cond("action::wave")}))});

TEST(EngineActions, InterruptingReactionUsesTheAction) {
    Scenario s(wave_doc);
    EXPECT_EQ(s.at(0, Start{}), (Events{"NodeEntered a", "Preload wave_loop", "PlayClip l"}));
    EXPECT_EQ(s.at(100, Act{"wave", true}), (Events{"PlayClip wave_loop"}));
    // The key reads 1 until the action finishes, so the reaction does not
    // start over on a second request.
    EXPECT_EQ(s.at(200, Act{"wave", true}), Events{});
    EXPECT_EQ(s.at(1100, ClipEnded{"wave_loop"}), (Events{"ActionDone action::wave used", "PlayClip l"}));
}

TEST(EngineActions, WaitingReactionPlaysAtTheLoopEnd) {
    Scenario s(wave_doc);
    s.at(0, Start{});
    EXPECT_EQ(s.at(100, Act{"wave", false}), Events{});
    EXPECT_EQ(s.at(1000, ClipEnded{"l"}), (Events{"PlayClip wave_loop"}));
    EXPECT_EQ(s.at(2000, ClipEnded{"wave_loop"}), (Events{"ActionDone action::wave used", "PlayClip l"}));
}

TEST(EngineActions, RaisingTheInterruptFlagReevaluates) {
    Scenario s(wave_doc);
    s.at(0, Start{});
    EXPECT_EQ(s.at(100, Act{"wave", false}), Events{});
    EXPECT_EQ(s.at(200, Act{"wave", true}), (Events{"PlayClip wave_loop"}));
}

TEST(EngineActions, FailedReactionHandsItsActionToTheNode) {
    Scenario s(wave_doc);
    s.at(0, Start{});
    s.at(1000, ClipEnded{"l"});
    EXPECT_EQ(s.at(1100, Act{"wave", true}), (Events{"PlayClip wave_loop"}));
    // The loop before stands in, and the node's next loop end uses the action.
    EXPECT_EQ(s.at(1200, ClipFailed{"wave_loop"}), (Events{"Problem clip_failed wave_loop", "PlayClip l"}));
    EXPECT_EQ(s.at(2200, ClipEnded{"l"}), (Events{"ActionDone action::wave used", "PlayClip l"}));
}

TEST(EngineActions, SelectionClaimsForItsTargetAndLoopEndThereUsesIt) {
    Scenario s(delivery("a", {"a", "b"},
                        {loop("a_loop", "a"), transition("go", "a", "b", 1, when({cond("action::go")})), loop("b_loop", "b")}));
    s.at(0, Start{});
    // Both requests wait; only "go" is read by the pending edge.
    EXPECT_EQ(s.at(10, Act{"go", false}), Events{});
    EXPECT_EQ(s.at(20, Act{"spin", false}), (Events{"ActionDone action::spin unused"}));
    EXPECT_EQ(s.at(1000, ClipEnded{"a_loop"}), (Events{"StopSounds all", "PlayClip go transition", "Preload b_loop"}));
    EXPECT_EQ(s.at(2000, ClipEnded{"go"}), (Events{"NodeEntered b", "PlayClip b_loop"}));
    EXPECT_EQ(s.at(3000, ClipEnded{"b_loop"}), (Events{"ActionDone action::go used", "PlayClip b_loop"}));
}

TEST(EngineActions, TakingASelectionFinishesTheRest) {
    Scenario s(delivery("a", {"a", "b"},
                        {loop("a_loop", "a"), loop("spin_loop", "a", 1, when({cond("action::spin")})),
                         transition("go", "a", "b", 1, when({cond("action::go")})), loop("b_loop", "b")}));
    s.at(0, Start{});
    EXPECT_EQ(s.at(10, Act{"spin", false}), Events{});  // a satisfied reaction keeps it
    EXPECT_EQ(s.at(20, Act{"go", true}),
              (Events{"ActionDone action::spin unused", "StopSounds all", "PlayClip go transition", "Preload b_loop"}));
}

TEST(EngineActions, StartFinishesTheNodesActionsAndAnyStateClaimsOnEntry) {
    Scenario s(delivery("a", {"a", "party"},
                        {loop("a_loop", "a"), loop("wave_loop", "a", 1, when({cond("action::wave")})),
                         loop("party_wait", "a", 1, when({cond("action::party")})),
                         any_state("celebrate", "party", when({cond("action::party")})), loop("party_loop", "party")}));
    s.at(0, Start{});
    s.at(10, Act{"wave", true});
    // The restart ends the claimed wave; the waiting party request (kept
    // alive by a satisfied reaction) chooses the node entered and is claimed for it.
    s.at(20, Act{"party", false});
    EXPECT_EQ(s.at(30, Start{}),
              (Events{"ActionDone action::wave used", "NodeEntered party", "PlayClip party_loop"}));
    EXPECT_EQ(s.at(1030, ClipEnded{"party_loop"}), (Events{"ActionDone action::party used", "PlayClip party_loop"}));
}

TEST(EngineActions, ResetDropsActionsWithoutEvents) {
    Scenario s(wave_doc);
    s.at(0, Start{});
    s.at(10, Act{"wave", true});
    EXPECT_EQ(s.at(20, Reset{}), (Events{"NodeEntered a", "Preload wave_loop", "PlayClip l"}));
}

}  // namespace
}  // namespace torva::engine
