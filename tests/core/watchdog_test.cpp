#include "core/watchdog.h"

#include <gtest/gtest.h>

using namespace torva;

TEST(Watchdog, ReportsOnlyAPassedDeadline) {
    set_watchdog_deadline(0);
    EXPECT_FALSE(watchdog_look(0, 1'000'000));  // nothing watched

    set_loop_phase(LoopPhase::Player);
    set_watchdog_deadline(100'000);
    EXPECT_FALSE(watchdog_look(95'000, 100'000));
    const auto report = watchdog_look(100'000, 105'000);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->place, "player");
    EXPECT_EQ(report->thread, "main");
    EXPECT_EQ(report->message, "no turn for 50 s");
    EXPECT_EQ(watchdog_look(105'000, 110'999)->message, "no turn for 55 s");
}

TEST(Watchdog, ALateLookGivesAFreshAllowance) {
    // The watchdog slept for an hour (a suspended process): no alarm, and the
    // deadline moves to 45 s after the late look.
    set_watchdog_deadline(50'000);
    EXPECT_FALSE(watchdog_look(5'000, 3'605'000));
    EXPECT_EQ(watchdog_deadline(), 3'650'000u);
    // 15 s exactly is not late.
    set_watchdog_deadline(50'000);
    EXPECT_TRUE(watchdog_look(45'000, 60'000));
}

TEST(Watchdog, RaisingNeverLowersNorArms) {
    set_watchdog_deadline(0);
    raise_watchdog_deadline(10);
    EXPECT_EQ(watchdog_deadline(), 0u);
    set_watchdog_deadline(500);
    raise_watchdog_deadline(100);
    EXPECT_EQ(watchdog_deadline(), 500u);
    raise_watchdog_deadline(900);
    EXPECT_EQ(watchdog_deadline(), 900u);
    set_watchdog_deadline(0);
}
