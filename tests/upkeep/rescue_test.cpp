// The rescue after an abnormal stop: how stops count in a row, what is
// recorded, that exactly one caller acts, and the report at the next start.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "../core/test_folder.h"
#include "core/watchdog.h"
#include "test_sink.h"
#include "upkeep/analytics.h"
#include "upkeep/rescue.h"

namespace torva::upkeep {
namespace {

using testing::fixed_services;
using testing::Handed;
using testing::TestSink;

// What the system was asked to do during rescues.
struct World {
    std::uint64_t now = 1'000'000;
    std::vector<std::string> log;
    int tray_removals = 0;
    std::vector<std::string> starts;  // "exe arg arg"
    // Guards the log, the tray count and the starts, since one test calls the rescue from eight
    // threads at once.
    std::mutex lock;

    // The last value, 4242, is the number that follows --restarted in the start command. The
    // functions keep a pointer to this World, so it has to stay in place and outlive the Rescue
    // that uses them.
    RescueServices services() {
        return {[this] { return now; },
                [this](std::string_view line) {
                    const std::lock_guard guard(lock);
                    log.emplace_back(line);
                },
                [this] {
                    const std::lock_guard guard(lock);
                    ++tray_removals;
                },
                [this](const std::filesystem::path& exe, const std::vector<std::string>& args) {
                    const std::lock_guard guard(lock);
                    std::string line = exe.string();
                    for (const auto& a : args) line += " " + a;
                    starts.push_back(line);
                },
                4242};
    }
};

class RescueTest : public ::testing::Test {
protected:
    TestFolder folder;
    World world;
    // Uses `folder`, so it has to be declared after it.
    CrashSettings settings{"/apps/character-app.exe", folder.path() / "crash.json", true};

    // A stop in a fresh process at `now`.
    bool stop_at(std::uint64_t now, std::string_view kind = "panic") {
        world.now = now;
        Rescue rescue(world.services());
        rescue.configure(settings);
        return rescue.rescue(kind, "src/win/x.cpp:1:2", "torva-decode", "boom");
    }
    // A missing or unreadable record becomes a default Crash, so a comparison fails with values to
    // look at.
    Crash record() const { return read_crash(settings.record).value_or(Crash{}); }
};

TEST_F(RescueTest, StopsCountInARowWithinTwoMinutes) {
    struct Row {
        std::uint64_t at;
        std::uint32_t in_a_row;
        bool restarted;
    };
    const std::uint64_t t0 = 1'767'000'000;
    // Each stop is measured from the one before it, not from the first. From 60 to 250 are 190 s,
    // so the count falls back to 1; from 400 to 520 are exactly 120 s, so it goes on to 5; from
    // 520 to 641 are 121 s, so it is 1 again. Up to three in a row the program is started again,
    // from the fourth on it stays closed.
    const std::vector<Row> rows = {{0, 1, true},   {60, 2, true},  {250, 1, true}, {300, 2, true},
                                   {350, 3, true}, {400, 4, false}, {520, 5, false}, {641, 1, true}};
    std::size_t starts = 0;
    for (const Row& row : rows) {
        EXPECT_TRUE(stop_at(t0 + row.at));
        const Crash crash = record();
        EXPECT_EQ(crash.in_a_row, row.in_a_row) << "at " << row.at;
        EXPECT_EQ(crash.restarted, row.restarted) << "at " << row.at;
        EXPECT_EQ(crash.unix, t0 + row.at);
        EXPECT_FALSE(crash.reported);
        if (row.restarted) ++starts;
        // On a stop without a restart the expected number stays the same, so an unwanted start
        // would show here.
        EXPECT_EQ(world.starts.size(), starts) << "at " << row.at;
    }
    EXPECT_EQ(world.starts.front(), std::filesystem::path("/apps/character-app.exe").string() + " --restarted 4242");
    // The tray icon is removed on all eight stops, including the two that start nothing.
    EXPECT_EQ(world.tray_removals, static_cast<int>(rows.size()));
}

TEST_F(RescueTest, TheEdgeOfTwoMinutesAndAClockThatWentBack) {
    // A record from second 10000 with two stops in a row: 10120 is 120 s later and gives 3, while
    // 10121 is one second too late and gives 1.
    const Crash previous{"fault", "x", "", "", 10'000, 2, true, true};
    EXPECT_EQ(stops_in_a_row(previous, 10'120), 3u) << "exactly 120 s is still in a row";
    EXPECT_EQ(stops_in_a_row(previous, 10'121), 1u);
    EXPECT_EQ(stops_in_a_row(previous, 9'000), 3u) << "backwards counts as no time";
    EXPECT_EQ(stops_in_a_row(std::nullopt, 10'000), 1u);
    // The count stays at its maximum. Wrapping round to 0 would make a long series of stops look
    // like a new one and allow restarts again.
    EXPECT_EQ(stops_in_a_row(Crash{"stuck", "", "", "", 0, UINT32_MAX, false, false}, 0), UINT32_MAX);
}

TEST_F(RescueTest, RecordsTheStopLogsItAndStartsAgain) {
    // Any value but 0 would do: the rescue has to clear it, so that the watchdog does not take the
    // time the rescue needs for a hang.
    set_watchdog_deadline(123456);
    ASSERT_TRUE(stop_at(5'000, "stuck"));
    EXPECT_EQ(watchdog_deadline(), 0u) << "the rescue is not taken for a hang";
    EXPECT_EQ(record(), (Crash{"stuck", "src/win/x.cpp:1:2", "torva-decode", "boom", 5'000, 1, true, false}));
    EXPECT_EQ(world.log, std::vector<std::string>{"[rescue] stuck at src/win/x.cpp:1:2 (thread torva-decode): boom; starting again"});

    // The stop at 5000 counted as 1, so these three reach 2, 3 and 4, and the fourth is the first
    // that does not start the program again.
    for (int i = 0; i < 3; ++i) stop_at(5'001);
    EXPECT_EQ(world.log.back(),
              "[rescue] panic at src/win/x.cpp:1:2 (thread torva-decode): boom; stopped too often in a row, staying closed");
}

TEST_F(RescueTest, ACorruptRecordCountsAsNone) {
    // Cut-off JSON, 5000 bytes that are no text, and an object without members. Each replaces the
    // valid record left by the round before; had that one been read, the same time would have
    // given a count of 2.
    for (const std::string& text : {std::string("{\"kind\":"), std::string(5000, '\xff'), std::string("{}")}) {
        std::ofstream(settings.record, std::ios::binary | std::ios::trunc) << text;
        ASSERT_TRUE(stop_at(7'000));
        EXPECT_EQ(record().in_a_row, 1u);
    }
}

TEST_F(RescueTest, ActsOncePerProcess) {
    Rescue rescue(world.services());
    ASSERT_TRUE(rescue.configure(settings));
    // A second configuration is refused and the first stays in force, so the record read below is
    // the one in `settings`.
    EXPECT_FALSE(rescue.configure(CrashSettings{"/other.exe", folder.path() / "other.json", false}));
    EXPECT_TRUE(rescue.rescue("panic", "a", "main", "first"));
    // The result tells the caller whether it was the one to act; the second call leaves both
    // record and log untouched.
    EXPECT_FALSE(rescue.rescue("panic", "b", "main", "second"));
    EXPECT_EQ(record().message, "first");
    EXPECT_EQ(world.log.size(), 1u);
}

TEST_F(RescueTest, ThreadsStoppingAtOnceWriteOneRecord) {
    Rescue rescue(world.services());
    rescue.configure(settings);
    // `ended` counts the calls that were told they acted. `go` holds the threads back until all
    // eight exist, so that their calls overlap as far as possible.
    std::atomic<int> ended{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            if (rescue.rescue("panic", "at " + std::to_string(i), "t" + std::to_string(i), "m")) ++ended;
        });
    }
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(ended.load(), 1);
    EXPECT_EQ(world.log.size(), 1u);
    EXPECT_EQ(world.starts.size(), 1u);
    EXPECT_EQ(world.tray_removals, 1);
    // Thread 3 passes "at 3" and "t3", so both numbers have to agree. A record mixed from two
    // callers would fail here.
    EXPECT_EQ(record().at, "at " + record().thread.substr(1));
}

TEST_F(RescueTest, WithoutSettingsNothingIsRecordedButTheProcessEnds) {
    Rescue rescue(world.services());
    // A stop before configure still returns true, so the caller ends the process, but with no
    // settings there is no record, log line or start.
    EXPECT_TRUE(rescue.rescue("panic", "a", "main", "early"));
    EXPECT_FALSE(std::filesystem::exists(settings.record));
    EXPECT_TRUE(world.log.empty());
    EXPECT_TRUE(world.starts.empty());
}

TEST_F(RescueTest, TheLastStopIsReportedOnce) {
    // The message is a marker to search for in what is sent; the stop is not yet marked as
    // reported.
    ASSERT_TRUE(write_crash(settings.record, {"fault", "character-app.exe+0x1a2b (0xc0000005)", "test-crash", "secret",
                                              9, 2, true, false}));
    // The log and `handed` are declared before `analytics`, which is given access to both, so they
    // are destroyed after it.
    std::vector<std::string> analytics_log;
    Handed handed;
    AnalyticsSetup setup{true, true, "dev", {}, 0.0};
    Analytics analytics(setup, fixed_services(&analytics_log));
    analytics.start_sending(std::make_unique<TestSink>(handed));

    // The first call logs the stop, hands it to the analytics and marks the record on disk as
    // reported. The second reads that mark and does nothing, which is why single entries are
    // expected below.
    report_last_stop(settings, world.services().log, analytics);
    report_last_stop(settings, world.services().log, analytics);
    EXPECT_EQ(world.log, std::vector<std::string>{
                             "[rescue] the last run stopped: fault at character-app.exe+0x1a2b (0xc0000005) (thread test-crash)"});
    EXPECT_TRUE(record().reported);
    EXPECT_EQ(analytics_log,
              std::vector<std::string>{"[analytics] character_app_error "
                                       "{\"crash_at\":\"character-app.exe+0x1a2b (0xc0000005)\",\"crash_thread\":"
                                       "\"test-crash\",\"error_code\":\"fault\",\"in_a_row\":2,\"restarted\":true}"});
    // Lets the queued event reach the sink as one batch of one, so the text actually handed over
    // can be searched for the message.
    analytics.tick(30.0);
    ASSERT_EQ(handed.batches.size(), 1u);
    ASSERT_EQ(handed.batches[0].size(), 1u);
    EXPECT_EQ(handed.batches[0][0].find("secret"), std::string::npos) << "the message is never sent";

    // No record, or a corrupt one: nothing.
    std::filesystem::remove(settings.record);
    report_last_stop(settings, world.services().log, analytics);
    // Valid JSON whose kind is a number and whose other members are missing, so it does not read
    // back as a record. The counts below stay at the 1 from the first report.
    std::ofstream(settings.record) << "{\"kind\": 1}";
    report_last_stop(settings, world.services().log, analytics);
    EXPECT_EQ(world.log.size(), 1u);
    EXPECT_EQ(analytics_log.size(), 1u);
}

}  // namespace
}  // namespace torva::upkeep
