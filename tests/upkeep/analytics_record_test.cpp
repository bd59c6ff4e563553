// The analytics wire format, byte for byte.
#include <gtest/gtest.h>

#include "test_sink.h"
#include "upkeep/analytics.h"
#include "upkeep/analytics_record.h"

namespace torva::upkeep {
namespace {

TEST(AnalyticsRecord, TimestampsAreUtcWithThreeDigitsOfMilliseconds) {
    // The dates sit on calendar edges: the last millisecond of a leap day in 2024, and 1 March in
    // 2000, which had a 29 February, and in 2100, which has none. The 7 ms case needs zero padding
    // to "007".
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1798613560123, "2026-12-30T06:52:40.123Z"},
        {1709251199999, "2024-02-29T23:59:59.999Z"},
        {951868800007, "2000-03-01T00:00:00.007Z"},
        {4107542400000, "2100-03-01T00:00:00.000Z"},
        {253402300799999, "9999-12-31T23:59:59.999Z"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(format_timestamp(ms), text) << ms;
}

TEST(AnalyticsRecord, PropertiesSortedLaterKeysWin) {
    // The key "b" comes twice with different types, and the later string replaces the -3. "$x"
    // sorts before the letters. A whole double keeps its fraction, so 2.0 is written "2.0", while
    // an integer has no point.
    EXPECT_EQ(format_properties({{"b", std::int64_t{-3}}, {"a", true}, {"$x", 1.5}, {"b", std::string("q\"\n")},
                                 {"c", 2.0}}),
              R"({"$x":1.5,"a":true,"b":"q\"\n","c":2.0})");
    EXPECT_EQ(format_properties({}), "{}");
}

TEST(AnalyticsRecord, BatchBodyForAFixedClockAndUuids) {
    testing::Handed handed;
    // The clock starts at 100.0, so the tick at 130.0 below is exactly 30 s later and hands over
    // the two events, far fewer than the twenty that would fill a batch.
    AnalyticsSetup setup{true, false, "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9",
                         {{"product", std::string("character_app")}, {"os", std::string("windows")}}, 100.0};
    Analytics analytics(setup, testing::fixed_services(nullptr));
    analytics.start_sending(std::make_unique<testing::TestSink>(handed));
    analytics.track(AnalyticsEvent::Opened, {{"first_launch", true}, {"sound", false}, {"self_installed", false}});
    // "os" is also one of the setup's own properties. The caller's value must replace it in this
    // record only; the first record keeps "windows".
    analytics.track(AnalyticsEvent::SettingChanged, {{"setting", std::string("sound")}, {"value", std::string("on")},
                                                     {"os", std::string("caller wins")}});
    analytics.tick(130.0);
    ASSERT_EQ(handed.batches.size(), 1u);
    const std::string key = "phc_" + std::string(44, 'K');
    // Each record carries its id twice, as "uuid" and as the "event_id" property, and both must be
    // equal. The fixed services number the ids from 1 and give both records the same time.
    EXPECT_EQ(format_batch(key, handed.batches[0]),
              R"({"api_key":"phc_KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK","batch":[)"
              R"({"event":"character_app_opened","properties":{"$process_person_profile":false,)"
              R"("distinct_id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9","event_id":"00000000-0000-4000-8000-000000000001",)"
              R"("first_launch":true,"os":"windows","product":"character_app","self_installed":false,"sound":false},)"
              R"("timestamp":"2026-12-30T06:52:40.123Z","uuid":"00000000-0000-4000-8000-000000000001"},)"
              R"({"event":"character_app_setting_changed","properties":{"$process_person_profile":false,)"
              R"("distinct_id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9","event_id":"00000000-0000-4000-8000-000000000002",)"
              R"("os":"caller wins","product":"character_app","setting":"sound","value":"on"},)"
              R"("timestamp":"2026-12-30T06:52:40.123Z","uuid":"00000000-0000-4000-8000-000000000002"}],)"
              R"("historical_migration":false})");
}

}  // namespace
}  // namespace torva::upkeep
