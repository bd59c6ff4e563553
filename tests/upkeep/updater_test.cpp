// The update schedule with an injected clock, idle time and thread: the
// hourly check, the one-shot result, idle polling and the exit for update.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "upkeep/updater.h"

namespace torva::upkeep {
namespace {

// Drives an Updater by hand on one thread. Time is passed to poll(), idle time is a plain field,
// and a started check waits in threads until finish_thread() runs it. The check then takes the
// next entry from answers, so a test queues one before finishing each thread. A later poll() picks
// up the result and returns the log lines, the next wait and whether to exit.
struct Rig {
    std::deque<std::function<void()>> threads;  // started, not yet run
    std::deque<Result<CheckOutcome>> answers;
    int checks = 0;
    int wakes = 0;
    double idle = 0.0;
    // Declared last so that the queues and counters its callbacks reach exist before it and
    // outlive it. The callbacks capture this, so a Rig has to stay at one address.
    Updater updater;

    explicit Rig(UpdateConfig config, double now = 100.0)
        : updater(
              std::move(config),
              [this]() -> Result<CheckOutcome> {
                  ++checks;
                  // Answers are used in the order queued; front() on an empty deque is undefined.
                  Result<CheckOutcome> a = std::move(answers.front());
                  answers.pop_front();
                  return a;
              },
              [this](std::function<void()> work) { threads.push_back(std::move(work)); },
              [this] { return idle; }, [this] { ++wakes; }, now) {}

    // Lets the started check run to its end.
    void finish_thread() {
        ASSERT_FALSE(threads.empty());
        auto work = std::move(threads.front());
        threads.pop_front();
        work();
    }
};

UpdateConfig on_config(double idle_wait = 600, double period = 60) {
    UpdateConfig c;
    c.on = true;
    c.current_version = "0.1.3+4";
    c.idle_wait = idle_wait;
    c.idle_period = period;
    return c;
}

CheckOutcome newer() {
    CheckOutcome o;
    o.feed_version = "0.2.0";
    o.update = DownloadedUpdate{"0.2.0", "nsis", "/tmp/nork-update.exe", "sig"};
    return o;
}

CheckOutcome not_newer() {
    CheckOutcome o;
    o.feed_version = "0.1.3";
    return o;
}

TEST(Updater, OffNeverChecks) {
    Rig rig(UpdateConfig{});
    const auto poll = rig.updater.poll(100);
    EXPECT_TRUE(rig.threads.empty());
    EXPECT_EQ(poll.wait, 3600);
    EXPECT_TRUE(poll.lines.empty());
}

TEST(Updater, ChecksAtOnceThenHourly) {
    Rig rig(on_config());
    rig.answers.push_back(not_newer());
    rig.answers.push_back(fail("Feed request failed with status: 503"));

    auto p = rig.updater.poll(100);
    ASSERT_EQ(rig.threads.size(), 1u);
    EXPECT_TRUE(rig.updater.checking());
    EXPECT_EQ(p.wait, 3600);  // the thread wakes the loop itself
    EXPECT_EQ(rig.updater.poll(101).lines.size(), 0u);
    EXPECT_EQ(rig.threads.size(), 1u);  // never two at once

    rig.finish_thread();
    EXPECT_EQ(rig.wakes, 1);
    // The wake only asks for a poll; the result's line comes out of this call.
    p = rig.updater.poll(102);
    EXPECT_EQ(p.lines, std::vector<std::string>{"[app] no newer version: the feed offers 0.1.3, this is 0.1.3+4"});
    // The hour runs from the start of the check at 100 and not from its end: 100 + 3600 - 102 =
    // 3598.
    EXPECT_DOUBLE_EQ(p.wait, 3598);
    EXPECT_TRUE(rig.updater.poll(3699).lines.empty());
    EXPECT_TRUE(rig.threads.empty());

    rig.updater.poll(3700);
    ASSERT_EQ(rig.threads.size(), 1u);
    rig.finish_thread();
    p = rig.updater.poll(3701);
    EXPECT_EQ(p.lines, std::vector<std::string>{"[app] update check: Feed request failed with status: 503"});
    // A failed check waits the same hour as a successful one: 3700 + 3600 - 3701 = 3599.
    EXPECT_DOUBLE_EQ(p.wait, 3599);
    EXPECT_EQ(rig.checks, 2);
}

TEST(Updater, DownloadedWaitsForIdleThenAsksOnce) {
    Rig rig(on_config(600, 60), 0);
    rig.answers.push_back(newer());
    rig.updater.poll(0);
    rig.finish_thread();

    rig.idle = 10;
    auto p = rig.updater.poll(5);
    EXPECT_EQ(p.lines, std::vector<std::string>{"[app] version 0.2.0 downloaded"});
    EXPECT_FALSE(p.exit_for_update);
    EXPECT_DOUBLE_EQ(p.wait, 60);
    ASSERT_TRUE(rig.updater.downloaded());
    EXPECT_EQ(rig.updater.downloaded()->version, "0.2.0");

    // Idleness is read only once a period, and no further check starts.
    rig.idle = 9999;
    // Idle time was read at 5, so the next reading is due at 65. At 64 the value 9999 goes unseen
    // and one second remains.
    p = rig.updater.poll(64);
    EXPECT_FALSE(p.exit_for_update);
    EXPECT_DOUBLE_EQ(p.wait, 1);
    rig.idle = 599;
    EXPECT_FALSE(rig.updater.poll(65).exit_for_update);
    EXPECT_FALSE(rig.updater.poll(10000).exit_for_update);  // 599 s is not enough
    rig.idle = 600;
    // One period after the reading at 10000. Exactly 600 is enough, so the limit is inclusive.
    EXPECT_TRUE(rig.updater.poll(10060).exit_for_update);
    // The exit is requested once, and no new check follows although more than an hour has passed.
    EXPECT_FALSE(rig.updater.poll(20000).exit_for_update);
    EXPECT_EQ(rig.updater.poll(20000).wait, 3600);
    EXPECT_TRUE(rig.threads.empty());
    EXPECT_EQ(rig.checks, 1);
}

TEST(Updater, IdleWaitOfZeroInstallsAtTheFirstPoll) {
    Rig rig(on_config(0, 5), 0);
    rig.answers.push_back(newer());
    rig.updater.poll(0);
    rig.finish_thread();
    // The idle time is still 0, which meets a wait of 0, so the poll that collects the download
    // also asks for the exit.
    EXPECT_TRUE(rig.updater.poll(1).exit_for_update);
}

TEST(Updater, RealThreadHandsOverItsResult) {
    std::mutex m;
    std::condition_variable cv;
    bool woken = false;
    Updater updater(
        on_config(), [] { return Result<CheckOutcome>(not_newer()); }, start_update_thread, [] { return 0.0; },
        [&] {
            std::lock_guard lock(m);
            woken = true;
            cv.notify_all();
        },
        0);
    updater.poll(0);
    std::unique_lock lock(m);
    // The predicate also covers a wake that came before this wait began; the timeout keeps a lost
    // wake from hanging the test.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return woken; }));
    lock.unlock();
    // Needs the result to be stored before the wake is sent, or this poll could find nothing.
    EXPECT_EQ(updater.poll(1).lines.size(), 1u);
    EXPECT_FALSE(updater.checking());
}

}  // namespace
}  // namespace torva::upkeep
