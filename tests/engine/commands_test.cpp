// Pose, Preview and the preload list.
#include <gtest/gtest.h>

#include "scenario.h"

namespace torva::engine {
namespace {

using namespace testing;

// The edge ab waits on an input that neither test using this graph sets, so only a command can
// leave a. bc is a real edge that starts at b, not at the current node.
const std::string abc_doc = delivery("a", {"a", "b", "c"},
                                     {loop("a_loop", "a"), transition("ab", "a", "b", 1, when({cond("never")})),
                                      transition("bc", "b", "c"), loop("b_loop", "b"), loop("c_loop", "c")});

TEST(EngineCommands, PreviewRefusals) {
    Scenario s(abc_doc);
    EXPECT_EQ(s.at(0, Preview{"ab"}), (Events{"Problem preview_refused ab"}));  // no node yet
    s.at(0, Start{});
    // One answer for four cases: a_loop is a loop, bc does not leave a, nope is no edge, and the
    // empty id leaves the event text ending in a space.
    for (const char* edge : {"a_loop", "bc", "nope", ""})
        EXPECT_EQ(s.at(10, Preview{edge}), (Events{std::string("Problem preview_refused ") + (*edge ? edge : "")})) << edge;
    // Accepted whatever the edge's conditions.
    EXPECT_EQ(s.at(20, Preview{"ab"}), (Events{"StopSounds all", "PlayClip ab transition", "Preload b_loop"}));
    EXPECT_EQ(s.at(30, Preview{"ab"}), (Events{"Problem preview_refused ab"}));  // during a transition
}

TEST(EngineCommands, PreviewFinishesTheNodesClaimedActions) {
    Scenario s(delivery("a", {"a", "b"},
                        {loop("a_loop", "a"), loop("wave", "a", 1, when({cond("action::wave")})),
                         transition("ab", "a", "b"), loop("b_loop", "b")}));
    s.at(0, Start{});
    EXPECT_EQ(s.at(10, Act{"wave", true}), (Events{"PlayClip wave"}));
    // Leaving by Preview settles the claimed action as used, and that report comes before the
    // transition's own events.
    EXPECT_EQ(s.at(20, Preview{"ab"}),
              (Events{"ActionDone action::wave used", "StopSounds all", "PlayClip ab transition", "Preload b_loop"}));
}

TEST(EngineCommands, PoseToTheCurrentNodeRestartsItsLoop) {
    Scenario s(delivery("a", {"a", "b"}, {loop("a_loop", "a"), transition("ab", "a", "b"), loop("b_loop", "b")}));
    s.at(0, Start{});
    // Once started, the old clip would be due at 2100: 100 plus its 1000 ms length plus 1000 ms of
    // grace. A deadline of 10500 after the pose therefore proves a new play.
    s.at(100, ClipStarted{"a_loop", 0});
    EXPECT_EQ(s.at(500, Pose{"a"}), (Events{"NodeEntered a", "Preload ab", "PlayClip a_loop"}));
    // A fresh clip: not started yet, so its start timeout counts from the pose.
    EXPECT_EQ(s.engine().next_deadline(), std::optional<std::uint64_t>(10500));
    EXPECT_EQ(s.engine().next_clip(), std::optional<std::string>("ab"));
}

TEST(EngineCommands, PoseStopsATransitionAndDropsActionsSilently) {
    Scenario s(delivery("a", {"a", "b"},
                        {loop("a_loop", "a"), transition("ab", "a", "b", 1, when({cond("action::go")})), loop("b_loop", "b")}));
    s.at(0, Start{});
    EXPECT_EQ(s.at(10, Act{"go", true}), (Events{"StopSounds all", "PlayClip ab transition", "Preload b_loop"}));
    // No ActionDone here, unlike a Preview. The action's value goes too: ab depends on action::go,
    // and afterwards no next clip is waiting.
    EXPECT_EQ(s.at(20, Pose{"a"}), (Events{"StopClip ab", "NodeEntered a", "Preload ab", "PlayClip a_loop"}));
    EXPECT_FALSE(s.engine().next_clip().has_value());
}

TEST(EngineCommands, PoseWithoutLoopsHoldsAndEvaluates) {
    // b has no loop and x is true by default, so a single Pose both holds b and leaves it again
    // through ba.
    Scenario s(delivery("a", {"a", "b"}, {loop("a_loop", "a"), transition("ba", "b", "a", 1, when({cond("x")}))},
                        {input("x", "boolean", "true")}));
    s.at(0, Start{});
    // The hold lets the conditional edge fire at the pose's evaluation.
    EXPECT_EQ(s.at(10, Pose{"b"}), (Events{"NodeEntered b", "Preload ba", "Hold b", "StopSounds all",
                                           "PlayClip ba transition", "Preload a_loop"}));
}

TEST(EngineCommands, PoseToAnUnknownNode) {
    Scenario s(abc_doc);
    s.at(0, Start{});
    // A refused pose leaves the current clip on show.
    EXPECT_EQ(s.at(10, Pose{"zz"}), (Events{"Problem unknown_pose zz"}));
    EXPECT_EQ(s.showing(), "Clip a_loop");
}

TEST(EngineCommands, PreloadOrderOnEntry) {
    // Worked order: to_b routes through low, which puts low ahead of high despite priority 5. high
    // follows, bare has no clip to load, and to_a targets the node already entered. Of the loops,
    // R is conditional and precedes V, while D is played rather than preloaded.
    Scenario s(delivery("a", {"a", "b", "c"},
                        {loop("D", "a"), loop("V", "a"), loop("R", "a", 1, when({cond("r")})),
                         transition("low", "a", "b"), transition("high", "a", "c", 1, R"("priority":5)"),
                         clipless("bare", "a", "c"), any_state("to_b", "b", when({cond("x")})),
                         any_state("to_a", "a", when({cond("y")})), loop("b_loop", "b"), loop("c_loop", "c")}));
    // Routes for conditional any-state edges first, then the leaving
    // transitions best first, then the other loops, conditional first.
    const Events events = s.at(0, Start{});
    EXPECT_EQ(events, (Events{"NodeEntered a", "Preload low", "Preload high", "Preload R", "Preload V", "PlayClip D"}));
}

}  // namespace
}  // namespace torva::engine
