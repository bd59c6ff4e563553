// The action book on its own: adding, claims and their release, finishing
// as used (claimed) or unused, in the order the actions came.
#include <gtest/gtest.h>

#include "engine/action_book.h"
#include "scenario.h"

namespace torva::engine {
namespace {

using testing::describe;
using testing::Events;

Events described(const std::vector<EngineEvent>& events) {
    Events out;
    for (const EngineEvent& e : events) out.push_back(describe(e));
    return out;
}

TEST(ActionBook, AddingTheSameActionAgainChangesNothingButTheInterrupt) {
    ActionBook book;
    EXPECT_TRUE(book.add("action::wave", false));
    EXPECT_FALSE(book.add("action::wave", false));
    EXPECT_TRUE(book.add("action::wave", true));  // now it interrupts
    EXPECT_FALSE(book.add("action::wave", true));
    EXPECT_EQ(book.actions().size(), 1u);
    const ActionBook& view = book;
    ASSERT_NE(view.find("action::wave"), nullptr);
    EXPECT_TRUE(view.find("action::wave")->interrupt);
    book.remove("action::wave");
    EXPECT_TRUE(book.empty());
}

TEST(ActionBook, ClaimsDecideHowAndWhenActionsFinish) {
    ActionBook book;
    for (const char* key : {"action::a", "action::b", "action::c", "action::d"}) book.add(key, false);
    std::vector<EngineEvent> done;
    book.claim_for_node({"action::a", "action::b"}, 1, true);
    book.claim_for_loop({"action::b", "action::c"}, 7, 2);  // b is taken already
    EXPECT_FALSE(book.finish_claimed_for_node(3, done));
    EXPECT_FALSE(book.finish_unwanted({"action::d"}, done));  // the others are claimed, d is still read
    EXPECT_EQ(described(done), Events{});
    done.clear();

    book.release_bound_except(2);  // a and b were bound to node 1
    EXPECT_TRUE(book.finish_claimed_by_loop(7, done));
    EXPECT_EQ(described(done), (Events{"ActionDone action::c used"}));
    book.claim_for_node({"action::a"}, 2, false);
    EXPECT_TRUE(book.finish_claimed_by_node_only(2, done));
    EXPECT_TRUE(book.finish_unclaimed(done));
    EXPECT_EQ(described(done),
              (Events{"ActionDone action::c used", "ActionDone action::a used", "ActionDone action::b unused",
                      "ActionDone action::d unused"}));
    EXPECT_TRUE(book.empty());
}

TEST(ActionBook, AFailedLoopHandsItsClaimsToItsNode) {
    ActionBook book;
    book.add("action::a", true);
    book.claim_for_loop({"action::a"}, 4, 9);
    book.loop_claims_to_node(4);
    std::vector<EngineEvent> done;
    EXPECT_FALSE(book.finish_claimed_by_loop(4, done));
    EXPECT_TRUE(book.finish_claimed_by_node_only(9, done));
    EXPECT_EQ(described(done), (Events{"ActionDone action::a used"}));
}

}  // namespace
}  // namespace torva::engine
