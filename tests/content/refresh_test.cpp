// The refresh's schedule and hand-over with worker threads that the test
// completes by hand, on a clock the test moves.
#include "content/refresh.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "refresh_fakes.h"

namespace {

using namespace torva::content;
using Events = std::vector<std::string>;

// A playable delivery of release `release` whose one clip URL carries `sig`.
std::string delivery(const std::string& release, const std::string& sig = "1") {
    // The graph is one node with a looping edge back to itself. `sig` changes nothing but the clip
    // URL, so two texts with the same release and a different `sig` stand for one release with
    // fresh URLs, and a test can tell which of them the player got.
    return R"({"deliverySchemaVersion":1,"release":{"id":")" + release +
           R"("},"runtimeGraph":{"runtimeGraphSchemaVersion":1,"initialNode":"a","nodes":[{"id":"a"}],"edges":[)"
           R"({"id":"e","source":"a","target":"a","isLoop":true,"duration":1,"videos":{"av1":"https://cdn.test/m/e.mp4?sig=)" +
           sig + R"("}}]}})";
}

// The same with an initial node that is not there.
std::string unplayable(const std::string& release) {
    std::string text = delivery(release);
    // 17 is the length of the text searched for: 13 for the quoted name, 1 for the colon and 3 for
    // the quoted "a". Pattern and length must change together, or the JSON is cut in the wrong
    // place.
    text.replace(text.find(R"("initialNode":"a")"), 17, R"("initialNode":"z")");
    return text;
}

// The release id is read back from the text, so the two cannot disagree.
DeliveryResult answer(const std::string& text, std::optional<std::uint64_t> number = 1) {
    return {FetchedDelivery{text, release_of(text), number}};
}
DeliveryResult failed(const std::string& message) { return {message}; }

// Runs Refresh without threads. starts() queues the sending end of each check or keep; a test
// sends a result or drops the sender, then calls advance, where Refresh takes the outcome and
// tells the player. The lambdas hold `this`, and `refresh` is declared last so that the queues and
// the player exist before it and outlive it.
class RefreshSchedule : public testing::Test {
protected:
    std::deque<OneShotSender<DeliveryResult>> checks;
    struct Keep {
        FetchedDelivery result;
        OneShotSender<KeepOutcome> sender;
    };
    std::deque<Keep> keeps;
    FakePlayer player;
    // With true as the last argument a finished thread is expected to wake the loop, so advance
    // returns no time while one runs. The polling test at the end passes false.
    Refresh refresh{FetchConfig{"https://api.test/v1/canvases/c/delivery", "", "id"}, starts(), true};

    RefreshStarts starts() {
        return {[this](const FetchConfig&) {
                    auto [sender, receiver] = one_shot<DeliveryResult>();
                    checks.push_back(std::move(sender));
                    // Names from a structured binding are not moved implicitly on return, so the
                    // move is written out.
                    return std::move(receiver);
                },
                [this](const FetchedDelivery& result) {
                    auto [sender, receiver] = one_shot<KeepOutcome>();
                    keeps.push_back({result, std::move(sender)});
                    return std::move(receiver);
                }};
    }

    // Completes the oldest running check with `result` and gives a turn.
    std::optional<double> check_gives(double now, DeliveryResult result) {
        // Exactly one: this also catches a second check started beside the first.
        EXPECT_EQ(checks.size(), 1u);
        checks.front().send(std::move(result));
        checks.pop_front();
        return refresh.advance(now, player);
    }
    // The outcome waits in the channel until advance is called, so `now` is the time at which the
    // keep counts as ended.
    std::optional<double> keep_gives(double now, KeepOutcome outcome) {
        EXPECT_EQ(keeps.size(), 1u);
        keeps.front().sender.send(std::move(outcome));
        keeps.pop_front();
        return refresh.advance(now, player);
    }
    // The "local" mark tells the kept text from the fetched one when a test compares them.
    KeptDelivery localised(const std::string& release) { return {delivery(release, "local"), release, 1}; }
};

// The wait doubles from 30 seconds and is capped: after 1920 would come 3840, which becomes 3600.
// In the first round the check fails at 2, so the next is due at 32; a turn at 31.999 starts
// nothing and repeats 32, and the turn at 32.5 starts the check that fails at 33.5.
TEST_F(RefreshSchedule, FailedChecksOnAFirstRunBackOffUpToAnHour) {
    EXPECT_FALSE(refresh.advance(0, player)) << "a running check wakes the loop itself";
    ASSERT_EQ(checks.size(), 1u);
    std::vector<double> gaps;
    double now = 2;
    for (int i = 0; i < 9; ++i) {
        const auto next = check_gives(now, failed("the canvas URL answered 500"));
        ASSERT_TRUE(next);
        gaps.push_back(*next - now);
        EXPECT_EQ(refresh.advance(*next - 0.001, player), next) << "not before its time";
        EXPECT_TRUE(checks.empty());
        now = *next + 0.5;
        EXPECT_FALSE(refresh.advance(now, player));
        now += 1;
    }
    EXPECT_EQ(gaps, (std::vector<double>{30, 60, 120, 240, 480, 960, 1920, 3600, 3600}));
    EXPECT_EQ(player.take(), Events(9, "refresh_failed: the canvas URL answered 500"));
}

TEST_F(RefreshSchedule, ACheckThatEndsWithoutAResultHasStopped) {
    refresh.advance(0, player);
    // Destroying the sender without sending is how a thread that died looks to the receiver. It is
    // reported and backed off like a failure: 1 + 30 = 31.
    checks.clear();
    EXPECT_EQ(refresh.advance(1, player), 31.0);
    EXPECT_EQ(player.take(), (Events{"refresh_failed: the check stopped"}));
}

TEST_F(RefreshSchedule, TheFirstDeliveryIsLoadedAsItIsAndKeptWithoutASwitch) {
    refresh.advance(0, player);
    EXPECT_FALSE(check_gives(5, answer(delivery("r1"))));
    EXPECT_EQ(player.take(), (Events{"load r1"}));
    EXPECT_EQ(*player.current, delivery("r1"));
    ASSERT_EQ(keeps.size(), 1u);
    EXPECT_EQ(keeps.front().result.delivery, delivery("r1"));
    // The release already plays from its remote URLs, so the keep only fills the store.
    EXPECT_FALSE(refresh.state().keep_in_flight->switch_when_kept);

    // The hour counts from the end of the keep, not from the check's answer at 5: 9 + 3600 = 3609.
    EXPECT_EQ(keep_gives(9, localised("r1")), 3609.0);
    EXPECT_TRUE(player.take().empty()) << "the kept release is for the next start";
    EXPECT_EQ(refresh.state().retry_delay, 30.0);
}

TEST_F(RefreshSchedule, TheSameReleaseWithFreshUrlsOnlyRefreshesThem) {
    player.current = delivery("r1", "old");
    refresh.advance(0, player);
    check_gives(5, answer(delivery("r1", "new")));
    EXPECT_EQ(player.take(), (Events{"refresh r1"}));
    // The new text arrives through the refresh call while `current` stays as loaded, so playback
    // does not start over.
    EXPECT_EQ(*player.refreshed, delivery("r1", "new"));
    EXPECT_EQ(*player.current, delivery("r1", "old"));
    // A keep runs even for a release that is already playing.
    ASSERT_EQ(keeps.size(), 1u);
    EXPECT_EQ(keep_gives(6, localised("r1")), 3606.0);
    EXPECT_TRUE(player.take().empty()) << "no switch";
}

TEST_F(RefreshSchedule, AnUnplayableNewReleaseIsReportedAndTheOldOneStays) {
    player.current = delivery("r1");
    refresh.advance(0, player);
    // Loading the same text directly yields the engine's own message, so the expected event does
    // not repeat its wording here.
    const auto trial = torva::engine::Engine::load(unplayable("r2"));
    ASSERT_FALSE(trial);
    // An unplayable release waits the full hour, 5 + 3600, and not the 30 seconds of a failed
    // check.
    EXPECT_EQ(check_gives(5, answer(unplayable("r2"))), 3605.0);
    EXPECT_EQ(player.take(), (Events{"invalid_graph: " + trial.error().message}));
    EXPECT_EQ(trial.error().code, "invalid_graph");
    EXPECT_TRUE(keeps.empty()) << "nothing of it is kept";
    EXPECT_EQ(*player.current, delivery("r1"));
}

TEST_F(RefreshSchedule, ANewReleaseSwitchesOnceKeptAndNoCheckRunsMeanwhile) {
    player.current = delivery("r1");
    refresh.advance(0, player);
    check_gives(5, answer(delivery("r2")));
    ASSERT_EQ(keeps.size(), 1u);
    EXPECT_TRUE(refresh.state().keep_in_flight->switch_when_kept);
    EXPECT_TRUE(player.take().empty()) << "no switch before the files are kept";

    // An hour on, the keep still runs: no check starts beside it.
    EXPECT_FALSE(refresh.advance(4000, player));
    EXPECT_TRUE(checks.empty());
    EXPECT_EQ(keep_gives(4001, localised("r2")), 7601.0);
    EXPECT_EQ(player.take(), (Events{"switch r2"}));
    EXPECT_EQ(*player.current, delivery("r2", "local"));
}

// A failed keep does not use the back-off either: the first ends at 2 and the next check is due at
// 3602. Since the player stays on r1, r2 counts as new again in the second round.
TEST_F(RefreshSchedule, KeepFailuresAreReportedAndCheckedAgainInAnHour) {
    struct Case {
        std::optional<std::string> message;  // none: the keep thread ended without one
        std::string event;
    };
    const Case cases[] = {
        {"e.mp4 arrived incomplete (404)", "refresh_failed: e.mp4 arrived incomplete (404)"},
        {std::nullopt, "refresh_failed: keeping the files stopped"},
    };
    double now = 0;
    player.current = delivery("r1");
    refresh.advance(now, player);
    for (const Case& c : cases) {
        check_gives(now + 1, answer(delivery("r2")));
        if (c.message) {
            EXPECT_EQ(keep_gives(now + 2, torva::fail(*c.message)), now + 3602);
        } else {
            keeps.clear();
            EXPECT_EQ(refresh.advance(now + 2, player), now + 3602);
        }
        EXPECT_EQ(player.take(), (Events{c.event}));
        now += 3602;
        refresh.advance(now, player);
    }
}

TEST_F(RefreshSchedule, AfterCloseResultsGoNowhere) {
    refresh.advance(0, player);
    refresh.close();
    // The channel is still open on this side; the result is sent, but a closed Refresh no longer
    // passes it on. The turn at 5000 lies beyond any hourly wait.
    checks.front().send(answer(delivery("r1")));
    EXPECT_FALSE(refresh.advance(1, player));
    EXPECT_FALSE(refresh.advance(5000, player));
    EXPECT_TRUE(player.take().empty());
    EXPECT_EQ(checks.size(), 1u) << "no new check";
}

TEST_F(RefreshSchedule, WithoutAWakeARunningThreadIsPolled) {
    // This second Refresh feeds the fixture's queues too, which is harmless as the fixture's own
    // one is never advanced here.
    Refresh polled(FetchConfig{"https://api.test/v1/canvases/c/delivery", "", "id"}, starts(), false);
    EXPECT_EQ(polled.advance(10, player), 10 + Refresh::poll_seconds);
}

}  // namespace
