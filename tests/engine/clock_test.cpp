// The clock: start timeouts, missing ends, node-time moments, generations
// and the including and excluding forms.
#include <gtest/gtest.h>

#include "scenario.h"

namespace torva::engine {
namespace {

using namespace testing;

using Deadline = std::optional<std::uint64_t>;

TEST(EngineClock, MissingEndThenStartTimeoutThenNeverAgain) {
    Scenario s(delivery("a", {"a"}, {loop("l", "a", 2.0)}));
    EXPECT_EQ(s.at(0, Start{}), (Events{"NodeEntered a", "PlayClip l"}));
    EXPECT_EQ(s.engine().next_deadline(), Deadline(10000));
    s.at(100, ClipStarted{"l", 0});
    EXPECT_EQ(s.engine().next_deadline(), Deadline(3100));
    EXPECT_EQ(s.at(3099, Tick{}), Events{});
    EXPECT_EQ(s.at(3100, Tick{}), (Events{"Problem missing_end l", "PlayClip l"}));
    EXPECT_EQ(s.engine().next_deadline(), Deadline(13100));
    // Never reported started: the clip fails and a hold of its length stands in.
    EXPECT_EQ(s.at(13100, Tick{}), (Events{"Problem clip_timeout l", "Hold a"}));
    EXPECT_EQ(s.engine().next_deadline(), Deadline(15100));
    EXPECT_EQ(s.at(15100, Tick{}), (Events{"Problem clip_failed l", "Hold a"}));
    EXPECT_EQ(s.at(17100, Tick{}), (Events{"Problem clip_failed l", "Hold a"}));
}

TEST(EngineClock, ReportsAtTheDeadlineComeFirst) {
    Scenario s(delivery("a", {"a"}, {loop("l", "a", 2.0)}));
    s.at(0, Start{});
    // The start timeout falls at 10000, but a report at that very moment wins.
    EXPECT_EQ(s.at(10000, ClipStarted{"l", 0}), Events{});
    EXPECT_EQ(s.engine().next_deadline(), Deadline(13000));
    EXPECT_EQ(s.at(13000, ClipEnded{"l"}), (Events{"PlayClip l"}));
    // A Tick at the deadline acts on it.
    Scenario t(delivery("a", {"a"}, {loop("l", "a", 2.0)}));
    t.at(0, Start{});
    EXPECT_EQ(t.at(10000, Tick{}), (Events{"Problem clip_timeout l", "Hold a"}));
}

TEST(EngineClock, OlderGenerationStartIsIgnoredEntirely) {
    Scenario s(delivery("a", {"a"}, {loop("l", "a")}));
    s.at(0, Start{});
    EXPECT_EQ(s.at(5000, ClipStarted{"l", 0}, 1), Events{});
    EXPECT_EQ(s.engine().now_ms(), 0u);
    EXPECT_EQ(s.engine().next_deadline(), Deadline(10000));
    // The same report with the current generation counts.
    EXPECT_EQ(s.at(5000, ClipStarted{"l", 1}, 1), Events{});
    EXPECT_EQ(s.engine().now_ms(), 5000u);
    EXPECT_EQ(s.engine().next_deadline(), Deadline(7000));
    // Other reports move the clock whatever their generation.
    EXPECT_EQ(s.at(6000, ClipEnded{"other"}, 7), Events{});
    EXPECT_EQ(s.engine().now_ms(), 6000u);
}

TEST(EngineClock, ClockNeverMovesBackwards) {
    Scenario s(delivery("a", {"a"}, {loop("l", "a")}));
    s.at(5000, Start{});
    EXPECT_EQ(s.at(100, Tick{}), Events{});
    EXPECT_EQ(s.engine().now_ms(), 5000u);
    EXPECT_EQ(s.engine().next_deadline(), Deadline(15000));
}

TEST(EngineClock, StartAtZeroLeavesTheClockAlone) {
    Scenario s(delivery("a", {"a"}, {loop("l", "a")}));
    s.at(5000, Start{true});
    EXPECT_EQ(s.engine().now_ms(), 0u);
    EXPECT_EQ(s.engine().next_deadline(), Deadline(10000));
}

TEST(EngineClock, NodeTimeMomentsReevaluate) {
    Scenario s(delivery("a", {"a", "b"},
                        {transition("bored", "a", "b", 1, when({cond("node::nodeTime", ">=", "1500")})), loop("b_loop", "b")}));
    EXPECT_EQ(s.at(0, Start{}), (Events{"NodeEntered a", "Preload bored", "Hold a"}));
    EXPECT_EQ(s.engine().next_deadline(), Deadline(1000));
    EXPECT_EQ(s.at(1000, Tick{}), (Events{"Hold a"}));
    EXPECT_EQ(s.engine().next_deadline(), Deadline(1500));
    EXPECT_EQ(s.at(1499, Tick{}), Events{});
    EXPECT_EQ(s.at(1500, Tick{}), (Events{"StopSounds all", "PlayClip bored transition", "Preload b_loop"}));
    // While the transition plays, only its own report times matter.
    EXPECT_EQ(s.engine().next_deadline(), Deadline(11500));
}

TEST(EngineClock, FractionalNodeTimeThresholdsGiveBothNeighbours) {
    // A threshold may flip at its ceiling and one past its floor: 2.5 gives
    // the moment 3 only, 7 gives 7 and 8.
    Scenario s(delivery("a", {"a", "b"},
                        {loop("a_loop", "a", 100), transition("t", "a", "b", 1, when({cond("node::nodeTime", ">", "2.5")})),
                         loop("b_loop", "b")}));
    s.at(0, Start{});
    EXPECT_EQ(s.engine().next_deadline(), Deadline(3));
    s.at(3, Tick{});
    EXPECT_EQ(s.engine().next_deadline(), Deadline(10000));
    Scenario whole(delivery("a", {"a", "b"},
                            {loop("a_loop", "a", 100), transition("t", "a", "b", 1, when({cond("node::nodeTime", "==", "7")})),
                             loop("b_loop", "b")}));
    whole.at(0, Start{});
    EXPECT_EQ(whole.engine().next_deadline(), Deadline(7));
    whole.at(7, Tick{});
    EXPECT_EQ(whole.engine().next_deadline(), Deadline(8));
}

TEST(EngineClock, LastMillisecondOfTheClockDoesNotSpin) {
    Scenario s(delivery("a", {"a", "b"},
                        {clipless("ab", "a", "b", when({cond("go")})), clipless("ba", "b", "a", when({cond("go")}))},
                        {input("go", "boolean", "true")}));
    const std::uint64_t end = UINT64_MAX;
    s.at(end - 1000, Start{});
    const Events events = s.at(end, Tick{});
    EXPECT_FALSE(events.empty());
    EXPECT_EQ(s.at(end, Tick{}), Events{});
    EXPECT_EQ(s.at(end, SetInput{"go", true, true}), Events{});
    EXPECT_FALSE(s.engine().next_deadline().has_value());
}

}  // namespace
}  // namespace torva::engine
