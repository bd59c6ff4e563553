// The input store: defaults, the busy count behind "behavior::rest", held keys.
#include <gtest/gtest.h>

#include "engine/input_store.h"
#include "scenario.h"

namespace torva::engine {
namespace {

using namespace testing;

TEST(InputStore, ResetKeepsTheDeclaredDefaultsButTriggersAndComputedKeys) {
    auto loaded = Engine::load(delivery("a", {"a"}, {loop("l", "a")},
                                        {input("speed", "number", "1.5"), input("go", "trigger", "false"),
                                         input("behavior::working", "boolean", "true"),
                                         input("node::loopCount", "number", "3")}));
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    InputStore store;
    // A leftover value and hold that the graph does not declare; reset must drop both.
    store.store("stale", 1.0);
    store.set_held("stale", true);
    store.reset(loaded->graph());
    ASSERT_NE(store.find("speed"), nullptr);
    EXPECT_TRUE(same_value(*store.find("speed"), InputValue(1.5)));
    EXPECT_EQ(store.find("go"), nullptr);
    // Computed keys keep no stored default even when the graph declares one, and neither does the
    // trigger go.
    EXPECT_EQ(store.find("node::loopCount"), nullptr);
    EXPECT_EQ(store.find("stale"), nullptr);
    EXPECT_FALSE(store.held("stale"));
    EXPECT_TRUE(store.behaviour_busy());  // a default of "behavior::working" that is on
}

// Busy has to follow changes between zero and non-zero, not the number of stores. focus goes from
// true to 2.0 and counts once, so the single false later brings the store back to idle; counting
// twice would leave it busy.
TEST(InputStore, BusyWhileABehaviourValueIsNonZero) {
    InputStore store;
    struct Step {
        const char* key;
        InputValue value;
        bool busy;
    };
    // The steps share one store, so their order matters. Negative zero counts as zero: error does
    // not keep the store busy once focus is off.
    const Step steps[] = {
        {"behavior::focus", true, true},     {"behavior::focus", 2.0, true},  // non-zero over non-zero: still one
        {"behavior::error", -0.0, true},     {"behavior::focus", false, false},
        {"behavior::rest", 1.0, false},      {"action::wave", 1.0, false},    // neither counts
        {"behavior::error", 0.5, true},      {"behavior::error", 0.0, false},
    };
    for (const Step& s : steps) {
        store.store(s.key, s.value);
        EXPECT_EQ(store.behaviour_busy(), s.busy) << s.key;
    }
}

TEST(InputStore, KeyKindsAndValues) {
    EXPECT_TRUE(is_computed_key("node::nodeTime"));
    EXPECT_TRUE(is_computed_key("behavior::rest"));
    // The rest key is matched whole, not as a prefix, so restless is an ordinary behaviour key
    // that counts as busy.
    EXPECT_FALSE(is_computed_key("behavior::restless"));
    EXPECT_TRUE(counts_against_rest("behavior::restless"));
    EXPECT_FALSE(counts_against_rest("action::rest"));
    EXPECT_TRUE(same_value(true, true));
    EXPECT_FALSE(same_value(true, 1.0));  // a boolean is no number
    // Storing negative zero over zero is therefore no change of value.
    EXPECT_TRUE(same_value(0.0, -0.0));
}

}  // namespace
}  // namespace torva::engine
