// Loops in a node: the default loop, conditional-only loops, holds and idle
// variants.
#include <gtest/gtest.h>

#include <algorithm>

#include "scenario.h"

namespace torva::engine {
namespace {

using namespace testing;

// The conditional loop comes first in the document, but its input is not set, and base has no
// condition. The conditional one is only preloaded, ready to take over.
TEST(EngineLoops, UnconditionalLoopIsTheDefaultEvenWhenListedLater) {
    Scenario s(delivery("idle", {"idle"},
                        {loop("react", "idle", 1, when({cond("behavior::pointerHover")})), loop("base", "idle")}));
    EXPECT_EQ(s.at(0, Start{}), (Events{"NodeEntered idle", "Preload react", "PlayClip base"}));
    EXPECT_EQ(s.showing(), "Clip base");
}

// With no unconditional loop the first listed one serves as the default, although its condition is
// false. The node never goes without a clip.
TEST(EngineLoops, OnlyConditionalLoopsThatAreFalseStillPlayTheFirst) {
    Scenario s(delivery("idle", {"idle"},
                        {loop("first", "idle", 1, when({cond("x")})), loop("second", "idle", 1, when({cond("y")}))}));
    EXPECT_EQ(s.at(0, Start{}), (Events{"NodeEntered idle", "Preload second", "PlayClip first"}));
    EXPECT_EQ(s.at(1000, ClipEnded{"first"}), (Events{"PlayClip first"}));
}

TEST(EngineLoops, SatisfiedConditionalLoopWinsAtTheNextLoop) {
    Scenario s(delivery("idle", {"idle"}, {loop("base", "idle"), loop("hover", "idle", 1, when({cond("behavior::pointerHover")}))}));
    s.at(0, Start{});
    // Without the interrupt flag the reaction waits for the playing loop to end.
    EXPECT_EQ(s.at(100, SetInput{"pointerHover", true, false}), Events{});
    EXPECT_EQ(s.at(1000, ClipEnded{"base"}), (Events{"PlayClip hover"}));
    // hover keeps repeating for as long as its condition holds.
    EXPECT_EQ(s.at(2000, ClipEnded{"hover"}), (Events{"PlayClip hover"}));
    s.at(2100, SetInput{"pointerHover", false, false});
    // The input was cleared at 2100, in the middle of a play, yet hover runs to its end before
    // base returns.
    EXPECT_EQ(s.at(3000, ClipEnded{"hover"}), (Events{"PlayClip base"}));
}

TEST(EngineLoops, InterruptingReactionCutsInAtOnce) {
    Scenario s(delivery("idle", {"idle"}, {loop("base", "idle"), loop("hover", "idle", 1, when({cond("behavior::pointerHover")}))}));
    s.at(0, Start{});
    // The last field of SetInput is the interrupt flag. With it set, hover replaces base at 100
    // without a ClipEnded.
    EXPECT_EQ(s.at(100, SetInput{"pointerHover", true, true}), (Events{"PlayClip hover"}));
    // Already playing: an action on the same key only joins it, and is
    // claimed by the loop at its next start.
    EXPECT_EQ(s.at(200, Act{"pointerHover", true}), Events{});
    EXPECT_EQ(s.showing(), "Clip hover");
    // This start claims the action sent at 200, which is why it is not yet reported as done.
    EXPECT_EQ(s.at(1100, ClipEnded{"hover"}), (Events{"PlayClip hover"}));
    // The play that claimed the action has ended, so the action is reported before the next clip
    // begins.
    EXPECT_EQ(s.at(2100, ClipEnded{"hover"}), (Events{"ActionDone behavior::pointerHover used", "PlayClip hover"}));
}

// Each hold lasts 1000 ms and counts as a loop when it ends. After the first the count is 1 and
// the node holds again; at 2000 it is 2, the condition is met and the transition starts.
TEST(EngineLoops, NodeWithoutLoopsHoldsForOneSecondAndCountsHolds) {
    Scenario s(delivery("a", {"a", "b"},
                        {transition("t", "a", "b", 1, when({cond("node::loopCount", ">=", "2")})), loop("b_loop", "b")}));
    EXPECT_EQ(s.at(0, Start{}), (Events{"NodeEntered a", "Preload t", "Hold a"}));
    EXPECT_EQ(s.showing(), "Hold a");
    EXPECT_EQ(s.engine().next_deadline(), std::optional<std::uint64_t>(1000));
    // One millisecond before the deadline nothing may happen.
    EXPECT_EQ(s.at(999, Tick{}), Events{});
    EXPECT_EQ(s.at(1000, Tick{}), (Events{"Hold a"}));
    EXPECT_EQ(s.engine().next_deadline(), std::optional<std::uint64_t>(2000));
    EXPECT_EQ(s.at(2000, Tick{}), (Events{"StopSounds all", "PlayClip t transition", "Preload b_loop"}));
}

// The clip events at 500 neither end the hold nor move its deadline. Holds end at 1000, 2000 and
// 3000, so the one tick at 3000 yields three new ones.
TEST(EngineLoops, HoldEndsOnlyByItsOwnDeadline) {
    Scenario s(delivery("a", {"a"}, {}));
    s.at(0, Start{});
    EXPECT_EQ(s.at(500, ClipEnded{"anything"}), Events{});
    EXPECT_EQ(s.at(500, ClipFailed{"anything"}), Events{});
    // A long gap plays every missed hold in turn.
    EXPECT_EQ(s.at(3000, Tick{}), (Events{"Hold a", "Hold a", "Hold a"}));
}

// Plays the loops of a node with a perfect player and returns the clips in order.
std::vector<std::string> play_loops(Scenario& s, int ends) {
    std::vector<std::string> clips;
    // The first clip has to come from Start, as the loop below reads clips.back(), which is
    // undefined on an empty vector. "PlayClip " is nine characters long, so substr(9) leaves the
    // clip's name.
    for (const std::string& e : s.at(0, Start{}))
        if (e.rfind("PlayClip ", 0) == 0) clips.push_back(e.substr(9));
    for (int i = 0; i < ends; ++i) {
        // The events are fetched once, before the body runs, so adding to clips inside does not
        // change which clip is ended.
        for (const std::string& e : s.at(0, ClipEnded{clips.back()}))
            if (e.rfind("PlayClip ", 0) == 0) clips.push_back(e.substr(9));
    }
    return clips;
}

const std::string variants_doc = delivery("a", {"a"}, {loop("D", "a"), loop("V1", "a"), loop("V2", "a")});

TEST(EngineLoops, VariantsFollowTheFixedSeed) {
    Scenario s(variants_doc);
    // Rolls from the seed: 0.0528 and 0.3311 pick variants, the next eight
    // keep the default loop, the eleventh (0.00065) picks again.
    const std::vector<std::string> expected = {"D", "V1", "D", "V2", "D", "D", "D", "D",
                                               "D", "D",  "D", "D",  "D", "V1"};
    // 13 ends make 14 clips but only 11 rolls, because the two ends that follow a variant go
    // straight back to D without a roll. An extra random draw anywhere would shift the sequence.
    EXPECT_EQ(play_loops(s, 13), expected);
}

TEST(EngineLoops, VariantsRoughlyOneInThreeNeverTwiceInARow) {
    Scenario s(variants_doc);
    const auto clips = play_loops(s, 6000);
    int after_default = 0;
    int variants_after_default = 0;
    std::string last_variant;
    for (std::size_t i = 1; i < clips.size(); ++i) {
        if (clips[i - 1] == "D") {
            ++after_default;
            if (clips[i] != "D") {
                ++variants_after_default;
                // last_variant outlives the default loops in between, so the same variant may not
                // return even after several plays of D.
                EXPECT_NE(clips[i], last_variant) << "at " << i;
                last_variant = clips[i];
            }
        } else {
            EXPECT_EQ(clips[i], "D") << "a variant is followed by the default loop, at " << i;
        }
    }
    // The cast avoids an integer division, which would give 0.
    const double share = static_cast<double>(variants_after_default) / after_default;
    // The bounds leave room around one third, and the fixed seed keeps the result the same on
    // every run.
    EXPECT_GT(share, 0.29);
    EXPECT_LT(share, 0.38);
    // The same inputs give the same sequence at every load.
    Scenario again(variants_doc);
    EXPECT_EQ(play_loops(again, 6000), clips);
}

TEST(EngineLoops, SingleVariantMayRepeatWhenNoOtherExists) {
    Scenario s(delivery("a", {"a"}, {loop("D", "a"), loop("V", "a")}));
    const auto clips = play_loops(s, 3000);
    int variants = 0;
    for (std::size_t i = 1; i < clips.size(); ++i)
        if (clips[i] == "V") {
            ++variants;
            EXPECT_EQ(clips[i - 1], "D");
        }
    // One roll in three after D makes about a quarter of all clips variants, some 750 of 3000. If
    // repeats were barred, V would appear just once.
    EXPECT_GT(variants, 700);
}

TEST(EngineLoops, FailedVariantFallsBackToThePreviousLoop) {
    Scenario s(variants_doc);
    s.at(0, Start{});
    EXPECT_EQ(s.at(0, ClipEnded{"D"}), (Events{"PlayClip V1"}));
    // The engine does not stay on the failed clip: D starts within the same step.
    EXPECT_EQ(s.at(0, ClipFailed{"V1"}), (Events{"Problem clip_failed V1", "PlayClip D"}));
}

// The looping sound is started with the first play and not again when its clip repeats. The sound
// of b_loop does not loop, so it starts anew with every play.
TEST(EngineLoops, LoopingSoundStartsOnceAndStopsWhenTheNodeChanges) {
    Scenario s(delivery("a", {"a", "b"},
                        {loop("hum", "a", 1, R"("sound":{"url":"hum.mp3","loop":true})"),
                         loop("b_loop", "b", 1, R"("sound":{"url":"b.mp3"})")}));
    EXPECT_EQ(s.at(0, Start{}), (Events{"NodeEntered a", "PlayClip hum", "PlaySound hum"}));
    EXPECT_EQ(s.at(1000, ClipEnded{"hum"}), (Events{"PlayClip hum"}));
    EXPECT_EQ(s.at(1500, Pose{"b"}), (Events{"NodeEntered b", "StopSounds loops", "PlayClip b_loop", "PlaySound b_loop"}));
    EXPECT_EQ(s.at(2500, ClipEnded{"b_loop"}), (Events{"PlayClip b_loop", "PlaySound b_loop"}));
}

TEST(EngineLoops, SpeedInputMultipliesAndClamps) {
    struct Row {
        InputValue pace;
        const char* expected;
        std::uint64_t length_ms;
    };
    // The speed is 2 times pace, kept between 0.2 and 4. Pace 10 gives 20, cut to 4, and the
    // 2-second clip takes 500 ms; true counts as 1.
    const Row rows[] = {
        {10.0, "PlayClip l x4", 500},  {0.0, "PlayClip l x0.2", 10000}, {0.25, "PlayClip l x0.5", 4000},
        {-3.0, "PlayClip l x0.2", 10000}, {true, "PlayClip l x2", 1000},
    };
    for (const Row& row : rows) {
        Scenario s(delivery("a", {"a"}, {loop("l", "a", 2, R"("speed":2,"speedInput":"pace")")}, {input("pace", "number", "1")}));
        s.at(0, Start{});
        // The clip already playing keeps its speed; the new pace shows at the next start.
        s.at(10, SetInput{"pace", row.pace, false});
        EXPECT_EQ(s.at(1000, ClipEnded{"l"}), (Events{row.expected}));
        s.at(1000, ClipStarted{"l", 0});
        // The clip's expected length follows the effective speed: it is
        // missing 1000 ms after that.
        EXPECT_EQ(s.engine().next_deadline(), std::optional<std::uint64_t>(1000 + row.length_ms + 1000)) << row.expected;
    }
}

}  // namespace
}  // namespace torva::engine
