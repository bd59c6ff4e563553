// Any-state edges: jumps, and routes through the current node's transitions.
#include <gtest/gtest.h>

#include "scenario.h"

namespace torva::engine {
namespace {

using namespace testing;

// The input is set by its bare name, falling, while the edge reads behavior::falling. No
// transition leads from idle to fall, yet the edge fires because SetInput passes true as its last
// argument. An any-state edge has no clip of its own, so the target is entered within the same
// call.
TEST(EngineRouting, InterruptingAnyStateJumpsWithoutAClip) {
    Scenario s(delivery("idle", {"idle", "fall"},
                        {loop("idle_loop", "idle"), any_state("falling", "fall", when({cond("behavior::falling")})),
                         loop("fall_loop", "fall")}));
    EXPECT_EQ(s.at(0, Start{}), (Events{"NodeEntered idle", "PlayClip idle_loop"}));
    EXPECT_EQ(s.at(10, SetInput{"falling", true, true}), (Events{"NodeEntered fall", "PlayClip fall_loop"}));
    // Already there: the edge that points at the current node does nothing.
    EXPECT_EQ(s.at(20, SetInput{"falling", 2.0, true}), Events{});
    EXPECT_EQ(s.showing(), "Clip fall_loop");
}

// x is true by default, so both any-state conditions already hold when Start runs. Priority 2
// beats the edge that gives no priority, and the initial node is passed over: no "NodeEntered
// idle" comes before high.
TEST(EngineRouting, StartEntersTheBestSatisfiedAnyStateTarget) {
    Scenario s(delivery("idle", {"idle", "low", "high"},
                        {loop("idle_loop", "idle"), any_state("to_low", "low", when({cond("x")})),
                         any_state("to_high", "high", "\"priority\":2," + when({cond("x")})), loop("low_loop", "low"),
                         loop("high_loop", "high")},
                        {input("x", "boolean", "true")}));
    EXPECT_EQ(s.at(0, Start{}), (Events{"NodeEntered high", "PlayClip high_loop"}));
}

// The goal lies two hops away, so the any-state edge is followed through transition clips: ab to
// b, then bt to t. Each step waits for the report that the clip before it has ended.
TEST(EngineRouting, RoutedAnyStateWalksTheTransitions) {
    Scenario s(delivery("a", {"a", "b", "t"},
                        {loop("a_loop", "a"), transition("ab", "a", "b"), loop("b_loop", "b"), transition("bt", "b", "t"),
                         loop("t_loop", "t"), any_state("go", "t", "\"priority\":1," + when({cond("goal")}))},
                        {input("goal", "boolean", "false")}));
    EXPECT_EQ(s.at(0, Start{}), (Events{"NodeEntered a", "Preload ab", "PlayClip a_loop"}));
    // No events come back, because the loop plays on and ab was already preloaded at Start. ab is
    // also a's own unconditional edge, so next_clip alone does not prove the route. The arrival in
    // b does, where bt follows without b_loop being played.
    EXPECT_EQ(s.at(10, SetInput{"goal", true, false}), Events{});
    EXPECT_EQ(s.engine().next_clip(), std::optional<std::string>("ab"));
    EXPECT_EQ(s.at(1000, ClipEnded{"a_loop"}), (Events{"StopSounds all", "PlayClip ab transition", "Preload b_loop"}));
    // On arrival the conditional any-state edge fires along the next hop.
    EXPECT_EQ(s.at(2000, ClipEnded{"ab"}),
              (Events{"NodeEntered b", "Preload bt", "StopSounds all", "PlayClip bt transition", "Preload t_loop"}));
    // goal is still true in t, but the any-state edge now points at the current node, so the loop
    // simply plays.
    EXPECT_EQ(s.at(3000, ClipEnded{"bt"}), (Events{"NodeEntered t", "PlayClip t_loop"}));
}

// No edge with a clip leads to island, so "away" has no route although its priority 9 is the
// higher one. It must not block the choice: both edges read x, and the plain transition ab becomes
// the next clip.
TEST(EngineRouting, AnyStateWithoutARouteLetsTheNextCandidateFire) {
    Scenario s(delivery("a", {"a", "b", "island"},
                        {loop("a_loop", "a"), any_state("away", "island", "\"priority\":9," + when({cond("x")})),
                         transition("ab", "a", "b", 1, when({cond("x")})), loop("b_loop", "b")},
                        {input("x", "boolean", "false")}));
    s.at(0, Start{});
    s.at(10, SetInput{"x", true, false});
    EXPECT_EQ(s.engine().next_clip(), std::optional<std::string>("ab"));
}

// Which first hop a route from "a" to "t" takes.
struct RouteCase {
    // Also becomes the suffix of the generated test's name, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    // JSON objects from the scenario helpers, over the nodes a, b, c, d and t.
    std::vector<std::string> edges;
    // Id of the expected next clip, or "none" when nothing is chosen.
    const char* first_hop;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RouteCase. It makes a failing case show its name instead of its raw bytes.
void PrintTo(const RouteCase& row, std::ostream* os) { *os << row.name; }

class EngineRouteChoice : public ::testing::TestWithParam<RouteCase> {};

TEST_P(EngineRouteChoice, FirstHop) {
    // The any-state edge outranks every transition, so the choice is the route's.
    std::string edge_list = loop("a_loop", "a") + "," + any_state("go", "t", "\"priority\":10," + when({cond("goal")}));
    for (const std::string& e : GetParam().edges) edge_list += "," + e;
    // delivery takes initializer lists, which cannot be filled at run time, so the document is
    // built without edges and they are put in afterwards. flag stays false, which blocks the edges
    // that read it.
    std::string doc = delivery("a", {"a", "b", "c", "d", "t"}, {}, {input("flag", "boolean", "false"), input("goal", "boolean", "false")});
    // 10 is the length of "edges":[], so this relies on delivery writing an empty list without
    // spaces. If the text were not found, replace would throw.
    doc.replace(doc.find("\"edges\":[]"), 10, "\"edges\":[" + edge_list + "]");
    Scenario s(doc);
    s.at(0, Start{});
    // With false as the last argument the loop plays on, and the first hop can be read as the
    // pending clip.
    s.at(10, SetInput{"goal", true, false});
    EXPECT_EQ(s.engine().next_clip().value_or("none"), GetParam().first_hop);
}

// Direct clips compare by priority, then playing time, then id: long_quick takes 4 s at speed 8,
// so 0.5 s, and beats 1 s. A direct clip of 9 s still beats a detour of 0.2 s. Detours compare the
// first hop's priority, then the number of hops, the first hop's length and the id, so ab wins
// with two hops against three despite its 5 s. While flag is false, a blocked road loses to a
// longer open one, but is taken when there is no other.
INSTANTIATE_TEST_SUITE_P(
    Engine, EngineRouteChoice,
    ::testing::Values(
        RouteCase{"direct_shorter_wins", {transition("z_fast", "a", "t", 0.5), transition("a_slow", "a", "t", 2)}, "z_fast"},
        RouteCase{"direct_same_length_smaller_id", {transition("b1", "a", "t"), transition("a1", "a", "t")}, "a1"},
        RouteCase{"direct_priority_over_length",
                  {transition("fast", "a", "t", 0.1), transition("slow", "a", "t", 5, "\"priority\":1")}, "slow"},
        RouteCase{"direct_nominal_uses_speed",
                  {transition("long_quick", "a", "t", 4, "\"speed\":8"), transition("short", "a", "t", 1)}, "long_quick"},
        RouteCase{"direct_beats_a_shorter_detour",
                  {transition("ab", "a", "b", 0.1), transition("bt", "b", "t", 0.1), transition("at", "a", "t", 9)}, "at"},
        RouteCase{"direct_without_clip_does_not_count",
                  {clipless("at", "a", "t"), transition("ab", "a", "b"), transition("bt", "b", "t")}, "ab"},
        RouteCase{"fewer_hops",
                  {transition("ac", "a", "c"), transition("cd", "c", "d"), transition("dt", "d", "t"),
                   transition("ab", "a", "b", 5), transition("bt", "b", "t")},
                  "ab"},
        RouteCase{"priority_before_hops",
                  {transition("ac", "a", "c", 1, "\"priority\":1"), transition("cd", "c", "d"), transition("dt", "d", "t"),
                   transition("ab", "a", "b"), transition("bt", "b", "t")},
                  "ac"},
        RouteCase{"same_hops_shorter_first_hop",
                  {transition("ac", "a", "c", 2), transition("ct", "c", "t"), transition("ab", "a", "b", 1),
                   transition("bt", "b", "t")},
                  "ab"},
        RouteCase{"same_everything_smaller_id",
                  {transition("ac", "a", "c"), transition("ct", "c", "t"), transition("ab", "a", "b"), transition("bt", "b", "t")},
                  "ab"},
        RouteCase{"edges_that_may_fire_are_preferred",
                  {transition("ab", "a", "b", 1, when({cond("flag")})), transition("bt", "b", "t"), transition("ac", "a", "c"),
                   transition("cd", "c", "d"), transition("dt", "d", "t")},
                  "ac"},
        RouteCase{"all_blocked_still_routes",
                  {transition("ab", "a", "b", 1, when({cond("flag")})), transition("bt", "b", "t")}, "ab"},
        // Without a route the any-state edge is passed over; a's own
        // transitions are blocked here so that nothing else is chosen.
        RouteCase{"never_back_through_the_start",
                  {transition("ab", "a", "b", 1, when({cond("flag")})), transition("ba", "b", "a"), transition("ct", "c", "t")},
                  "none"},
        RouteCase{"clipless_hops_do_not_route", {transition("ab", "a", "b", 1, when({cond("flag")})), clipless("bt", "b", "t")},
                  "none"},
        RouteCase{"no_route", {transition("ab", "a", "b", 1, when({cond("flag")}))}, "none"}),
    [](const ::testing::TestParamInfo<RouteCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace torva::engine
