// Inputs: name resolution, computed keys, repeated values, holding,
// triggers and behavior::rest.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scenario.h"

namespace torva::engine {
namespace {

using namespace testing;

// A node without loops holds, so any conditional edge whose conditions
// become true fires at once: the edge taken shows which key was set.
std::string probe_doc(std::initializer_list<std::string> inputs = {}) {
    // hover_key and bare_key differ only in the behavior:: prefix of their condition, so the edge
    // that fires tells whether a bare name was expanded.
    return delivery("start", {"start", "hover_key", "bare_key", "action_key", "custom_key", "done"},
                    {transition("hover_key", "start", "hover_key", 1, when({cond("behavior::pointerHover")})),
                     transition("bare_key", "start", "bare_key", 1, when({cond("pointerHover")})),
                     transition("action_key", "start", "action_key", 1, when({cond("action::wave")})),
                     transition("custom_key", "start", "custom_key", 1, when({cond("behavior::custom")}))},
                    inputs);
}

// Returns the id of the first clip played, or "none". The prefix is 9 characters long, so
// "PlayClip up transition" gives "up". Without a second space, find returns npos and substr runs
// to the end of the text.
std::string fired(const Events& events) {
    for (const std::string& e : events)
        if (e.rfind("PlayClip ", 0) == 0) return e.substr(9, e.find(' ', 9) - 9);
    return "none";
}

TEST(EngineInputs, NameResolution) {
    struct Row {
        const char* what;
        EngineCommand command;
        // Chooses which input the graph declares: a bare pointerHover, or behavior::custom.
        bool declare_bare_hover;
        const char* edge;
    };
    const Row rows[] = {
        {"behaviour name", SetInput{"pointerHover", true, false}, false, "hover_key"},
        {"full key", SetInput{"behavior::pointerHover", true, false}, false, "hover_key"},
        {"declared name wins over behaviour", SetInput{"pointerHover", true, false}, true, "bare_key"},
        {"declared behaviour key", SetInput{"custom", true, false}, false, "custom_key"},
        {"action", Act{"wave", false}, false, "action_key"},
        {"unknown name becomes an action", SetInput{"wave", true, false}, false, "action_key"},
        {"an unknown key is an undeclared input", SetInput{"action::wave", true, false}, false, "action_key"},
    };
    for (const Row& row : rows) {
        // The same command, SetInput pointerHover, ends on hover_key or bare_key depending on this
        // declaration alone.
        Scenario s(row.declare_bare_hover ? probe_doc({input("pointerHover", "boolean", "false")})
                                          : probe_doc({input("behavior::custom", "boolean", "false")}));
        s.at(0, Start{});
        EXPECT_EQ(fired(s.at(10, row.command)), row.edge) << row.what;
    }
}

TEST(EngineInputs, ComputedKeysAreReadOnly) {
    Scenario s(probe_doc());
    s.at(0, Start{});
    EXPECT_EQ(s.at(10, SetInput{"node::loopCount", 3.0, false}), (Events{"Problem read_only node::loopCount"}));
    // The refusal covers a node:: key that no other test gives a meaning, so it goes by prefix.
    EXPECT_EQ(s.at(10, SetInput{"node::anything", true, false}), (Events{"Problem read_only node::anything"}));
    // The bare name is resolved before the check, which is why the problem names the full key.
    EXPECT_EQ(s.at(10, SetInput{"rest", true, false}), (Events{"Problem read_only behavior::rest"}));
}

TEST(EngineInputs, NumbersThatAreNotFiniteAreRefused) {
    Scenario s(probe_doc());
    s.at(0, Start{});
    // Here the problem repeats the name as it was given, without the behavior:: prefix. The
    // interrupt flag does not help a bad value through.
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(s.at(10, SetInput{"pointerHover", bad, true}), (Events{"Problem bad_value pointerHover"}));
    EXPECT_EQ(s.showing(), "Hold start");
}

// t needs both x and y, so a test can set one, choose whether it is held, and then see how t
// reacts when the other arrives.
const std::string held_doc = delivery(
    "a", {"a", "b"}, {loop("a_loop", "a"), transition("t", "a", "b", 1, when({cond("x"), cond("y")})), loop("b_loop", "b")},
    {input("x", "boolean", "false"), input("y", "boolean", "false")});

TEST(EngineInputs, SameValueWithoutInterruptIsIgnored) {
    Scenario s(held_doc);
    s.at(0, Start{});
    EXPECT_EQ(s.at(10, SetInput{"x", false, false}), Events{});
    EXPECT_EQ(s.at(20, SetInput{"y", true, false}), Events{});
    // This completes t's conditions, but without a held key the transition waits for a_loop to
    // end.
    EXPECT_EQ(s.at(30, SetInput{"x", true, false}), Events{});
    EXPECT_EQ(s.engine().next_clip(), std::optional<std::string>("t"));  // it waits: nothing is held
}

TEST(EngineInputs, SameValueWithInterruptHoldsTheKey) {
    Scenario s(held_doc);
    s.at(0, Start{});
    s.at(10, SetInput{"y", true, false});
    s.at(20, SetInput{"x", true, false});
    // The value does not change, yet the interrupt holds x, and the waiting t fires at once
    // instead of at the loop's end.
    EXPECT_EQ(s.at(30, SetInput{"x", true, true}), (Events{"StopSounds all", "PlayClip t transition", "Preload b_loop"}));
}

TEST(EngineInputs, SameValueWithoutInterruptUnholds) {
    Scenario s(held_doc);
    s.at(0, Start{});
    s.at(10, SetInput{"x", true, true});
    // Repeating a value is not a complete no-op: without the interrupt it releases the hold. The y
    // that follows then only queues t.
    s.at(20, SetInput{"x", true, false});  // no longer held
    EXPECT_EQ(s.at(30, SetInput{"y", true, false}), Events{});
    EXPECT_EQ(s.engine().next_clip(), std::optional<std::string>("t"));
}

TEST(EngineInputs, StillHeldKeyLetsALaterConditionFireAtOnce) {
    Scenario s(held_doc);
    s.at(0, Start{});
    s.at(10, SetInput{"x", true, true});
    // y comes without an interrupt, but x is still held from time 10, and one held key among the
    // conditions is enough.
    EXPECT_EQ(s.at(30, SetInput{"y", true, false}), (Events{"StopSounds all", "PlayClip t transition", "Preload b_loop"}));
}

TEST(EngineInputs, RestFollowsTheBehaviourInputs) {
    Scenario s(delivery("calm", {"calm", "busy"},
                        {transition("up", "calm", "busy", 1, when({cond("behavior::rest", "==", "0")})),
                         transition("down", "busy", "calm", 1, when({cond("behavior::rest", "==", "1")}))}));
    // With no behaviour input on, rest is 1, so up, which wants 0, stays put.
    EXPECT_EQ(fired(s.at(0, Start{})), "none");
    EXPECT_EQ(fired(s.at(10, SetInput{"heldContact", true, false})), "up");
    // busy has no loop, so the engine holds there and down can fire as soon as rest returns to 1.
    s.at(1000, ClipEnded{"up"});
    EXPECT_EQ(s.showing(), "Hold busy");
    EXPECT_EQ(fired(s.at(1100, SetInput{"heldContact", false, false})), "down");
}

TEST(EngineInputs, RestCountsBehaviourActionsAndOtherBehaviourKeys) {
    // Three ways to become busy: an action name, a full behaviour key the graph does not declare,
    // and a negative number. Keys under action:: do not count against rest, so celebrate has to
    // land on a behaviour key.
    for (const EngineCommand& busy : {EngineCommand{Act{"celebrate", false}}, EngineCommand{SetInput{"behavior::mine", 2.0, false}},
                                      EngineCommand{SetInput{"falling", -1.0, false}}}) {
        Scenario s(delivery("calm", {"calm", "busy"}, {transition("up", "calm", "busy", 1, when({cond("behavior::rest", "==", "0")}))}));
        s.at(0, Start{});
        EXPECT_EQ(fired(s.at(10, busy)), "up") << command_name(busy);
    }
    Scenario idle(delivery("calm", {"calm", "busy"}, {transition("up", "calm", "busy", 1, when({cond("behavior::rest", "==", "0")}))}));
    idle.at(0, Start{});
    // A zero value leaves rest at 1, as does a key outside behavior:: in the next line.
    EXPECT_EQ(fired(idle.at(10, SetInput{"falling", 0.0, false})), "none");
    EXPECT_EQ(fired(idle.at(10, SetInput{"other::thing", true, false})), "none");
}

TEST(EngineInputs, DefaultsComeBackOnReset) {
    Scenario s(delivery("a", {"a", "b"}, {transition("t", "a", "b", 1, when({cond("x", "==", "3")})), loop("b_loop", "b")},
                        {input("x", "number", "3"), input("node::nodeTime", "number", "5"), input("behavior::rest", "number", "0")}));
    // The start already fires t because x defaults to 3.
    EXPECT_EQ(fired(s.at(0, Start{})), "t");
    s.at(10, SetInput{"x", 4.0, false});
    // x was 4 just before, so t can fire again only if the reset brings back 3. The declared
    // defaults for the two computed keys have no part in it.
    EXPECT_EQ(fired(s.at(20, Reset{})), "t");
}

TEST(EngineInputs, TriggerActsAndZeroWithdrawsSilently) {
    const std::string doc = delivery("a", {"a", "b"},
                                     {loop("a_loop", "a"), transition("poked", "a", "b", 1, when({cond("poke")})), loop("b_loop", "b")},
                                     {input("poke", "trigger", "true")});
    Scenario s(doc);
    // A trigger's default is never stored: nothing fires at the start.
    EXPECT_EQ(s.at(0, Start{}), (Events{"NodeEntered a", "Preload poked", "PlayClip a_loop"}));
    // Without an interrupt the trigger waits for a_loop to end, and poked shows up as the next
    // clip.
    EXPECT_EQ(s.at(100, SetInput{"poke", true, false}), Events{});
    EXPECT_EQ(s.engine().next_clip(), std::optional<std::string>("poked"));
    // Withdrawing an unused trigger reports no ActionDone; the waiting transition simply
    // disappears.
    EXPECT_EQ(s.at(200, SetInput{"poke", false, false}), Events{});
    EXPECT_FALSE(s.engine().next_clip().has_value());

    // A non-zero number sets a trigger just as true does.
    s.at(300, SetInput{"poke", 1.0, false});
    EXPECT_EQ(s.at(1000, ClipEnded{"a_loop"}), (Events{"StopSounds all", "PlayClip poked transition", "Preload b_loop"}));
    // The trigger is not finished when the transition ends. It is reported as used only after
    // b_loop has played through once, at 3000.
    EXPECT_EQ(s.at(2000, ClipEnded{"poked"}), (Events{"NodeEntered b", "PlayClip b_loop"}));
    EXPECT_EQ(s.at(3000, ClipEnded{"b_loop"}), (Events{"ActionDone poke used", "PlayClip b_loop"}));

    // A fresh scenario, since the first has already used its trigger. With an interrupt the same
    // edge fires at 100, without waiting for a_loop to end.
    Scenario now(doc);
    now.at(0, Start{});
    EXPECT_EQ(now.at(100, SetInput{"poke", true, true}), (Events{"StopSounds all", "PlayClip poked transition", "Preload b_loop"}));
}

}  // namespace
}  // namespace torva::engine
