// Transitions between nodes: when they fire, what interrupts them, clipless
// edges and the hop guard.
#include <gtest/gtest.h>

#include "scenario.h"

namespace torva::engine {
namespace {

using namespace testing;

// The loop starts at 10 and lasts 1 s, so its end is reported at 1010. Only then does go play, and
// b is entered when go itself has ended, not when it starts.
TEST(EngineTransitions, UnconditionalTransitionFiresOnlyAtTheLoopEnd) {
    Scenario s(delivery("a", {"a", "b"}, {loop("a_loop", "a"), transition("go", "a", "b"), loop("b_loop", "b")}));
    EXPECT_EQ(s.at(0, Start{}), (Events{"NodeEntered a", "Preload go", "PlayClip a_loop"}));
    EXPECT_EQ(s.engine().next_clip(), std::optional<std::string>("go"));
    EXPECT_EQ(s.at(10, ClipStarted{"a_loop", 0}), Events{});
    EXPECT_EQ(s.at(1010, ClipEnded{"a_loop"}), (Events{"StopSounds all", "PlayClip go transition", "Preload b_loop"}));
    EXPECT_EQ(s.showing(), "Clip go");
    EXPECT_EQ(s.at(1010, ClipStarted{"go", 0}), Events{});
    EXPECT_EQ(s.at(2010, ClipEnded{"go"}), (Events{"NodeEntered b", "PlayClip b_loop"}));
}

// Reports count only for the clip that is showing. A late or unknown id must not advance the
// graph, or a_loop would be left early.
TEST(EngineTransitions, ReportsForOtherEdgesChangeNothing) {
    Scenario s(delivery("a", {"a", "b"}, {loop("a_loop", "a"), transition("go", "a", "b"), loop("b_loop", "b")}));
    s.at(0, Start{});
    EXPECT_EQ(s.at(300, ClipEnded{"go"}), Events{});
    EXPECT_EQ(s.at(300, ClipEnded{"nothing"}), Events{});
    EXPECT_EQ(s.at(300, ClipStarted{"b_loop", 0}), Events{});
    EXPECT_EQ(s.showing(), "Clip a_loop");
    // The ignored reports still move the engine's clock to the time they carried.
    EXPECT_EQ(s.engine().now_ms(), 300u);
}

// Shared by several tests: heldContact leads from rest to carried, and its loss leads back. The
// input is not declared in the document, yet SetInput can set it by its bare name.
const std::string grab_doc = delivery(
    "rest", {"rest", "carried"},
    {loop("rest_loop", "rest"), transition("pick", "rest", "carried", 1, when({cond("behavior::heldContact")})),
     loop("carried_loop", "carried"),
     transition("drop", "carried", "rest", 1, when({cond("behavior::heldContact", "==", "false")}))});

TEST(EngineTransitions, ConditionalTransitionWaitsForTheLoopEnd) {
    Scenario s(grab_doc);
    s.at(0, Start{});
    // The last argument is false, so pick becomes the pending edge but the loop plays to its end
    // at 1000.
    EXPECT_EQ(s.at(100, SetInput{"heldContact", true, false}), Events{});
    EXPECT_EQ(s.engine().next_clip(), std::optional<std::string>("pick"));
    EXPECT_EQ(s.at(1000, ClipEnded{"rest_loop"}), (Events{"StopSounds all", "PlayClip pick transition", "Preload carried_loop"}));
}

TEST(EngineTransitions, InterruptFlagFiresAtOnce) {
    Scenario s(grab_doc);
    s.at(0, Start{});
    // The same change with true cuts the loop at 100. The loop gets no StopClip event; the
    // transition's PlayClip simply takes over.
    EXPECT_EQ(s.at(100, SetInput{"heldContact", true, true}),
              (Events{"StopSounds all", "PlayClip pick transition", "Preload carried_loop"}));
    EXPECT_EQ(s.at(1100, ClipEnded{"pick"}), (Events{"NodeEntered carried", "Preload drop", "PlayClip carried_loop"}));
}

// Here the flag comes with the value false. drop reads heldContact == false, so the release
// satisfies it and it fires at 1500 instead of at the loop end.
TEST(EngineTransitions, ReleaseOfAHeldInputFiresTheWaitingEdgeAtOnce) {
    Scenario s(grab_doc);
    s.at(0, Start{});
    s.at(100, SetInput{"heldContact", true, true});
    s.at(1100, ClipEnded{"pick"});
    EXPECT_EQ(s.at(1500, SetInput{"heldContact", false, true}),
              (Events{"StopSounds all", "PlayClip drop transition", "Preload rest_loop"}));
}

TEST(EngineTransitions, PlainResetOfAHeldInputWaits) {
    Scenario s(grab_doc);
    s.at(0, Start{});
    s.at(100, SetInput{"heldContact", true, true});
    s.at(1100, ClipEnded{"pick"});
    // Same value as in the release above, but without the flag: drop is chosen and waits for
    // carried_loop, which began at 1100 and ends at 2100.
    EXPECT_EQ(s.at(1500, SetInput{"heldContact", false, false}), Events{});
    EXPECT_EQ(s.engine().next_clip(), std::optional<std::string>("drop"));
    EXPECT_EQ(s.at(2100, ClipEnded{"carried_loop"}), (Events{"StopSounds all", "PlayClip drop transition", "Preload rest_loop"}));
}

TEST(EngineTransitions, ReleaseLetsAPendingRestEdgeCutIn) {
    // "calm" waits for the loop end; the release of a behaviour input makes
    // an edge that reads behavior::rest fire at once.
    Scenario s(delivery("a", {"a", "b"},
                        {loop("a_loop", "a"), transition("calm", "a", "b", 1, when({cond("behavior::rest"), cond("x")})),
                         loop("b_loop", "b")},
                        {input("x", "boolean", "false")}));
    s.at(0, Start{});
    EXPECT_EQ(s.at(50, SetInput{"x", true, false}), Events{});
    EXPECT_EQ(s.engine().next_clip(), std::optional<std::string>("calm"));
    // falling was never set, so no value that calm reads changes here. The flagged release of a
    // behaviour input is enough to fire it at 100.
    EXPECT_EQ(s.at(100, SetInput{"falling", false, true}), (Events{"StopSounds all", "PlayClip calm transition", "Preload b_loop"}));
}

// A flagged input hurries only an edge that reads it. y is neither read by t nor a behaviour
// input, so t stays pending until x itself is sent with the flag, although x was already true.
TEST(EngineTransitions, ReleaseOfAnUnrelatedKeyLeavesThePendingEdgeWaiting) {
    Scenario s(delivery("a", {"a", "b"},
                        {loop("a_loop", "a"), transition("t", "a", "b", 1, when({cond("x")})), loop("b_loop", "b")},
                        {input("x", "boolean", "false"), input("y", "boolean", "false")}));
    s.at(0, Start{});
    s.at(50, SetInput{"x", true, false});
    EXPECT_EQ(s.at(100, SetInput{"y", false, true}), Events{});
    EXPECT_EQ(s.engine().next_clip(), std::optional<std::string>("t"));
    // Holding the key the edge reads makes it cut in.
    EXPECT_EQ(s.at(150, SetInput{"x", true, true}), (Events{"StopSounds all", "PlayClip t transition", "Preload b_loop"}));
}

// go has no conditions and so reads no input at all. Even the release of a behaviour input leaves
// it waiting for the loop end.
TEST(EngineTransitions, ReleaseDoesNotHurryAnUnconditionalPendingEdge) {
    Scenario s(delivery("a", {"a", "b"}, {loop("a_loop", "a"), transition("go", "a", "b"), loop("b_loop", "b")}));
    s.at(0, Start{});
    EXPECT_EQ(s.at(100, SetInput{"heldContact", false, true}), Events{});
    EXPECT_EQ(s.engine().next_clip(), std::optional<std::string>("go"));
}

TEST(EngineTransitions, ClipLessTransitionFailsAndEntersTheTarget) {
    Scenario s(delivery("a", {"a", "b"}, {loop("a_loop", "a"), clipless("jump", "a", "b", when({cond("go")})), loop("b_loop", "b")},
                        {input("go", "boolean", "false")}));
    // No "Preload jump" appears, because the edge has no clip to load. A blocked edge with a clip
    // would be preloaded, as pick is in grab_doc.
    EXPECT_EQ(s.at(0, Start{}), (Events{"NodeEntered a", "PlayClip a_loop"}));
    // The missing clip is reported, but the target is entered in the same call, so the graph does
    // not get stuck between nodes.
    EXPECT_EQ(s.at(100, SetInput{"go", true, true}), (Events{"Problem clip_failed jump", "NodeEntered b", "PlayClip b_loop"}));
}

// Neither node has a loop and both edges hold, so each entry leads straight to the next hop.
// Without a limit, Start would never return.
TEST(EngineTransitions, ThirtyThreeClipLessHopsGiveOneCycleProblem) {
    Scenario s(delivery("a", {"a", "b"},
                        {clipless("ab", "a", "b", when({cond("go")})), clipless("ba", "b", "a", when({cond("go")}))},
                        {input("go", "boolean", "true")}));
    Events expected;
    // Odd entries are in a, even ones in b, so entry 33 is in a. The first 32 entries are each
    // followed by a failed hop; after the last one the guard reports the cycle instead, and a is
    // held because it has no loop.
    for (int entry = 1; entry <= 33; ++entry) {
        const bool in_a = entry % 2 == 1;
        expected.push_back(in_a ? "NodeEntered a" : "NodeEntered b");
        if (entry < 33) expected.push_back(in_a ? "Problem clip_failed ab" : "Problem clip_failed ba");
    }
    expected.push_back("Problem clipless_cycle a");
    expected.push_back("Hold a");
    EXPECT_EQ(s.at(0, Start{}), expected);
    // Nothing is evaluated until the window of the first hop has passed.
    EXPECT_EQ(s.at(999, SetInput{"go", true, true}), Events{});
    // A preview is refused as well while the guard is closed, and the answer names the current
    // node, not the edge asked for.
    EXPECT_EQ(s.at(999, Preview{"ab"}), (Events{"Problem clipless_cycle a"}));
    // The first hop was made at 0 and the window lasts 1000 ms.
    EXPECT_EQ(s.engine().next_deadline(), std::optional<std::uint64_t>(1000));
    // The tick at the deadline is enough to go on, without new input. The hops start again from a,
    // so b is entered first, and this burst also ends with a single cycle problem.
    const Events resumed = s.at(1000, Tick{});
    ASSERT_GE(resumed.size(), 2u);
    EXPECT_EQ(resumed[0], "Problem clip_failed ab");
    EXPECT_EQ(resumed[1], "NodeEntered b");
    EXPECT_EQ(std::count(resumed.begin(), resumed.end(), "Problem clipless_cycle b"), 1);
    EXPECT_EQ(resumed.back(), "Hold b");
}

TEST(EngineTransitions, ThirtyTwoHopsAreStillAllowed) {
    // a -> b -> ... 32 entries in all ends in a node without onward edges.
    std::vector<std::string> nodes;
    std::vector<std::string> edges;
    // 32 nodes are linked by 31 edges, e0 to e30. Start enters n0 and 31 hops follow, which makes
    // 32 entries, one fewer than the run that trips the guard.
    for (int i = 0; i < 32; ++i) nodes.push_back("n" + std::to_string(i));
    for (int i = 0; i + 1 < 32; ++i)
        edges.push_back(clipless("e" + std::to_string(i), nodes[i], nodes[i + 1], when({cond("go")})));
    // The lists are built in loops and cannot be passed as initializer lists, so they replace the
    // empty ones. Both searched texts are 10 characters long.
    std::string doc = delivery("n0", {}, {}, {input("go", "boolean", "true")});
    std::string node_list, edge_list;
    for (const auto& n : nodes) node_list += (node_list.empty() ? "" : ",") + std::string("{\"id\":\"") + n + "\"}";
    for (const auto& e : edges) edge_list += (edge_list.empty() ? "" : ",") + e;
    doc.replace(doc.find("\"nodes\":[]"), 10, "\"nodes\":[" + node_list + "]");
    doc.replace(doc.find("\"edges\":[]"), 10, "\"edges\":[" + edge_list + "]");
    Scenario s(doc);
    const Events events = s.at(0, Start{});
    // rfind with position 0 matches only at the start of the string, so this counts the texts that
    // begin with NodeEntered.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("NodeEntered", 0) == 0; }), 32);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Problem clipless_cycle n31"), 0);
    EXPECT_EQ(events.back(), "Hold n31");
}

TEST(EngineTransitions, InterruptingAnyStateCutsATransition) {
    Scenario s(delivery("a", {"a", "b", "fall"},
                        {loop("a_loop", "a"), transition("ab", "a", "b", 1, when({cond("go")})), loop("b_loop", "b"),
                         any_state("falling", "fall", "\"priority\":1," + when({cond("behavior::falling")})),
                         loop("fall_loop", "fall")},
                        {input("go", "boolean", "false")}));
    s.at(0, Start{});
    EXPECT_EQ(s.at(10, SetInput{"go", true, true}), (Events{"StopSounds all", "PlayClip ab transition", "Preload b_loop"}));
    // ab is stopped halfway and b is never entered: the jump goes straight from the transition to
    // fall. Unlike a loop, a cut transition gets its own StopClip.
    EXPECT_EQ(s.at(20, SetInput{"falling", true, true}), (Events{"StopClip ab", "NodeEntered fall", "PlayClip fall_loop"}));
}

TEST(EngineTransitions, SameTransitionDoesNotInterruptItself) {
    Scenario s(delivery("a", {"a", "b"},
                        {loop("a_loop", "a"),
                         transition("ab", "a", "b", 1, R"("conditionGroups":[[{"input":"go"}],[{"input":"push"}]])"),
                         loop("b_loop", "b")},
                        {input("go", "boolean", "false"), input("push", "boolean", "false")}));
    s.at(0, Start{});
    s.at(10, SetInput{"go", true, true});
    // push makes the second group true while ab is already playing. Firing again would restart the
    // clip from its beginning.
    EXPECT_EQ(s.at(20, SetInput{"push", true, true}), Events{});
    EXPECT_EQ(s.showing(), "Clip ab");
}

TEST(EngineTransitions, StartDuringATransitionStopsItAndRestarts) {
    Scenario s(grab_doc);
    s.at(0, Start{});
    s.at(100, SetInput{"heldContact", true, true});
    // Start keeps the inputs. heldContact is still true and held, so after rest is entered pick
    // fires again at once and rest_loop is not played.
    EXPECT_EQ(s.at(200, Start{}), (Events{"StopClip pick", "NodeEntered rest", "Preload pick", "StopSounds all",
                                          "PlayClip pick transition", "Preload carried_loop"}));
}

TEST(EngineTransitions, ResetForgetsInputsAndStartsOver) {
    Scenario s(grab_doc);
    s.at(0, Start{});
    s.at(100, SetInput{"heldContact", true, true});
    // Unlike Start, Reset drops heldContact, so rest_loop plays. pick is preloaded all the same,
    // since preloading does not wait for its condition, but it is not the next clip.
    EXPECT_EQ(s.at(200, Reset{}), (Events{"NodeEntered rest", "Preload pick", "PlayClip rest_loop"}));
    EXPECT_FALSE(s.engine().next_clip().has_value());
}

TEST(EngineTransitions, FailedTransitionClipIsPassedAtOnceNextTime) {
    Scenario s(delivery("a", {"a", "b"}, {loop("a_loop", "a"), transition("ab", "a", "b"), loop("b_loop", "b"), transition("ba", "b", "a")}));
    s.at(0, Start{});
    s.at(1000, ClipEnded{"a_loop"});
    // A clip that fails while showing counts as passed: b is entered without waiting for an end
    // report.
    EXPECT_EQ(s.at(1100, ClipFailed{"ab"}), (Events{"Problem clip_failed ab", "NodeEntered b", "Preload ba", "PlayClip b_loop"}));
    // These two reports walk back from b through ba to a, so that ab comes up a second time.
    s.at(2100, ClipEnded{"b_loop"});
    s.at(3100, ClipEnded{"ba"});
    // The failure is remembered. ab gets no PlayClip now; the problem is reported again and b is
    // entered in the same call.
    EXPECT_EQ(s.at(4100, ClipEnded{"a_loop"}), (Events{"Problem clip_failed ab", "NodeEntered b", "Preload ba", "PlayClip b_loop"}));
}

}  // namespace
}  // namespace torva::engine
