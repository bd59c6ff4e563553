// The refresh with its real threads against the local content service and a
// real store: first run, offline start, URL refresh, a new release, an
// unplayable one, and every misbehaviour leaving the kept release intact.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include <pthread.h>

#include "../core/test_folder.h"
#include "content/content_start.h"
#include "content/install_id.h"
#include "content/refresh.h"
#include "content/shared_store.h"
#include "content_service.h"
#include "core/text.h"
#include "refresh_fakes.h"
#include "store_fixture.h"

namespace {

using namespace torva::content;
namespace fs = std::filesystem;
using Events = std::vector<std::string>;

// A player that also checks that a switched-to delivery names only files
// that are on disk.
class CheckingPlayer : public FakePlayer {
public:
    // Checks the files before passing the call on. This order matters twice: the files must be
    // there at the moment of the switch, and the text is moved away by the last line.
    void switch_delivery(std::string text) override {
        auto parsed = torva::json::parse(text);
        // Text that is no JSON becomes a failed result, so the one ok() below covers both a parse
        // error and a delivery whose URLs cannot be read.
        auto urls = parsed ? media_urls(*parsed) : torva::Result<std::vector<std::string>>(torva::fail("unreadable"));
        // A delivery without any URL counts as a failure, since the loop below would otherwise
        // pass without checking a file.
        all_on_disk = urls.ok() && !urls->empty();
        if (urls)
            for (const auto& path : *urls) all_on_disk = all_on_disk && fs::exists(torva::path_from_utf8(path));
        FakePlayer::switch_delivery(std::move(text));
    }
    bool all_on_disk = false;
};

// The whole set-up of one player: service, configuration, store and refresh. Members are built in
// the order they are declared and each uses earlier ones: config needs the service's address, the
// store needs config.url, and refresh needs both. Keep that order. The service and the refresh are
// optional so that a test can stop the one and start the other anew.
class RefreshWithService : public testing::Test {
protected:
    TestFolder data;
    std::optional<ContentService> service{std::in_place, fixture_character()};
    FetchConfig config{service->base() + "/canvases/c1/delivery", "", "0e2a9c1b-6f1d-4c3a-9b7e-1234567890ab"};
    // Taken from the shared table and not opened directly, so that a later start on the same
    // folder and canvas gets this very object.
    std::shared_ptr<const Kept> kept = shared_store(data.path(), config.url);
    CheckingPlayer player;
    std::optional<Refresh> refresh{std::in_place, config, kept};

    // A turn once the running thread has its result.
    std::optional<double> turn(double now) {
        // Waiting for the thread first means that advance finds its result, whatever the real
        // speed. `now` is just a number in seconds handed in by the test, so hours pass without
        // any delay.
        refresh->wait_for_thread();
        return refresh->advance(now, player);
    }

    // The first run: the fetch, the delivery loaded as it is, the release kept.
    void first_run() {
        // The advance at 0 starts the check. The turn at 1 takes the delivery, loads it and begins
        // to keep its files. The turn at 2 takes the outcome of the keeping and returns the time
        // of the next check, 2 + 3600 = 3602, from which the other tests go on.
        refresh->advance(0, player);
        turn(1);
        ASSERT_EQ(player.take(), (Events{"load fixture-1"}));
        ASSERT_NE(player.current->find(service->url("/media/")), std::string::npos) << "remote URLs as they are";
        ASSERT_EQ(turn(2), 3602.0);
        ASSERT_TRUE(player.take().empty());
        // The exact bytes of the release file are remembered, so later tests can show that a
        // failure did not touch it.
        release_text = read_file(kept->release_path());
    }

    // Cuts the path of one media file out of the current delivery, without host and query. It
    // finds "/file?" and goes back to the nearest "/media/". With "/media/" at 10, the name's
    // slash at 20 and a name of 5 characters, the length is 20 + 5 + 1 - 10 = 16. The file must
    // occur in the delivery with a query behind it.
    std::string media_path(const std::string& file) const {
        const auto at = player.current->find("/" + file + "?");
        const auto from = player.current->rfind("/media/", at);
        return player.current->substr(from, at + file.size() + 1 - from);
    }

    std::string release_text;
};

TEST_F(RefreshWithService, AFirstRunKeepsTheReleaseThatAnOfflineStartThenPlays) {
    first_run();
    // Reads the store alone; the delivery it gives names local files where the service's answer
    // had remote URLs.
    const auto started = start_from_store(*kept);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->release_id, "fixture-1");
    EXPECT_EQ(started->number, 1u);
    EXPECT_EQ(started->delivery.find("http://"), std::string::npos) << "every file is local";

    // Offline: the kept release plays, the hourly check fails quietly.
    service.reset();
    // The old refresh would wait until 3602. A new one behaves like a fresh start and checks at
    // once, at 0.
    refresh.emplace(config, kept);
    CheckingPlayer offline;
    // The delivery is loaded before the first advance, so this player already has one. That is why
    // the failed check at 1 is followed by an hour, 1 + 3600 = 3601, and not by the short gaps of
    // a first run.
    offline.load_delivery(started->delivery);
    // Throws away the load event, so that only events of the refresh remain to be checked.
    offline.take();
    refresh->advance(0, offline);
    refresh->wait_for_thread();
    EXPECT_EQ(refresh->advance(1, offline), 3601.0);
    const Events events = offline.take();
    ASSERT_EQ(events.size(), 1u);
    // The text after the prefix is the network error, whose wording is left open.
    EXPECT_EQ(events[0].rfind("refresh_failed: the canvas URL cannot be reached: ", 0), 0u) << events[0];
    EXPECT_EQ(read_file(kept->release_path()), release_text);
}

TEST_F(RefreshWithService, ThreeFailedChecksOnAFirstRunAreSpacedThirtySixtyAndOneTwentySeconds) {
    // The rule wears off after three answers, so the fourth check reaches the normal delivery.
    service->misbehave(ContentService::delivery_path("c1"), {{"kind", "status"}, {"status", "503"}, {"times", "3"}});
    double now = 0;
    std::vector<double> gaps;
    refresh->advance(now, player);
    for (int i = 0; i < 3; ++i) {
        // Each round takes a failure one second after its check began and measures the gap from
        // there. The failure at 1 makes the next check due at 31; the one at 32 makes it 92; the
        // one at 93 makes it 213.
        const auto next = turn(now += 1);
        ASSERT_TRUE(next);
        gaps.push_back(*next - now);
        EXPECT_FALSE(refresh->state().check_in_flight);
        // Advancing to exactly the returned time must start the check, not a moment later.
        refresh->advance(now = *next, player);
        ASSERT_TRUE(refresh->state().check_in_flight) << "due at its time";
    }
    EXPECT_EQ(gaps, (std::vector<double>{30, 60, 120}));
    EXPECT_EQ(player.take(), Events(3, "refresh_failed: the canvas URL answered 503: failed"));
    // The fourth gets the delivery.
    turn(now += 1);
    EXPECT_EQ(player.take(), (Events{"load fixture-1"}));
    now += 1;
    // The delivery came at 214 and its files were kept at 215, so the next check is due at 3815.
    // The short gaps end with the first success.
    EXPECT_EQ(turn(now), now + 3600) << "kept, then hourly";
}

TEST_F(RefreshWithService, TheSameReleaseWithNewSignaturesOnlyRefreshesItsUrls) {
    first_run();
    // Taken from the delivery of the first run. The path carries no signature, so it still names
    // the file after the signatures change.
    const std::string clip = media_path("idle_breathe.mp4");
    refresh->advance(3602, player);
    turn(3603);
    // An equal release id leads to refresh_urls. The fake player stores that text apart from
    // `current`, so the two can be compared below.
    EXPECT_EQ(player.take(), (Events{"refresh fixture-1"}));
    ASSERT_TRUE(player.refreshed);
    EXPECT_NE(*player.refreshed, *player.current) << "fresh signatures";
    // The hour counts from the turn that ends the round, 3604 + 3600 = 7204.
    EXPECT_EQ(turn(3604), 7204.0);
    EXPECT_TRUE(player.take().empty()) << "no switch";
    // The one request comes from the first run.
    EXPECT_EQ(service->count(clip), 1) << "kept files are not fetched again";
}

TEST_F(RefreshWithService, ANewReleaseSwitchesOnceAllItsFilesAreKept) {
    first_run();
    service->control("publish", {{"folder", fixture_character_next().string()}});
    refresh->advance(3602, player);
    // The new delivery has arrived, but the player must hear nothing while its files are still
    // being kept, or it would be switched to files that are not there yet.
    turn(3603);
    EXPECT_TRUE(player.take().empty()) << "kept first";
    // This turn takes the outcome of the keeping; the switch and the next check time come with it.
    EXPECT_EQ(turn(3604), 7204.0);
    EXPECT_EQ(player.take(), (Events{"switch fixture-2"}));
    EXPECT_TRUE(player.all_on_disk);
    // Read back from the store, which shows that the new release is recorded there and that an
    // offline start would find it.
    const auto release = kept->read_release();
    ASSERT_TRUE(release);
    EXPECT_EQ(release->release_id, "fixture-2");
    EXPECT_EQ(release->number, 2u);
}

TEST_F(RefreshWithService, AnUnplayableNewReleaseReportsTheEngineAndKeepsTheOld) {
    first_run();
    // A copy of the good release in which only the start node is wrong, so that the graph is the
    // one reason to refuse it.
    TestFolder broken;
    for (const auto& entry : fs::directory_iterator(fixture_character()))
        fs::copy(entry.path(), broken.path() / entry.path().filename());
    std::string text = read_file(fixture_character() / "delivery.json");
    // The 21 characters replaced are exactly "initialNode": "idle" with its quotes, colon and
    // space. The new text names a node that the graph lacks.
    text.replace(text.find(R"("initialNode": "idle")"), 21, R"("initialNode": "gone")");
    fs::remove(broken.path() / "delivery.json");
    write_file(broken.path() / "delivery.json", text);
    service->control("publish", {{"folder", broken.path().string()}, {"release_id", "broken-2"}});

    refresh->advance(3602, player);
    // The release is refused in the turn that receives it: 3603 + 3600 = 7203. A keeping would
    // have taken one more turn and given 7204, as for a good release.
    EXPECT_EQ(turn(3603), 7203.0);
    const Events events = player.take();
    ASSERT_EQ(events.size(), 1u);
    // The event starts with the engine's error code and not with refresh_failed. The detail behind
    // it is left open.
    EXPECT_EQ(events[0].rfind("invalid_graph: ", 0), 0u) << events[0];
    EXPECT_FALSE(refresh->state().keep_in_flight);
    EXPECT_EQ(read_file(kept->release_path()), release_text);
}

TEST_F(RefreshWithService, EveryMisbehaviourIsReportedAndTheKeptReleaseStays) {
    first_run();
    // The next release brings one new file, so that its keeping can fail.
    service->control("publish", {{"folder", fixture_character_next().string()}});
    // Rules on the delivery path break the check itself. The pattern below hits the one new file,
    // so there the check succeeds and the keeping fails.
    const std::string delivery = ContentService::delivery_path("c1");
    const std::string new_file = "/media/*/idle_breathe_v2.mp4";
    struct Case {
        std::string path;
        std::map<std::string, std::string> rule;
        std::string event;  // the start of the one event
    };
    // The first six cases fail in the check, the last three in the keeping. Some event texts stop
    // early because what follows them varies, so they are compared as prefixes.
    const Case cases[] = {
        {delivery, {{"kind", "status"}, {"status", "404"}, {"message", "gone"}},
         "refresh_failed: the canvas URL answered 404: gone"},
        {delivery, {{"kind", "status"}, {"status", "500"}, {"body", "html"}}, "refresh_failed: the canvas URL answered 500"},
        {delivery, {{"kind", "body"}, {"text", R"({"data":{"delivery":[]}})"}},
         "refresh_failed: unreadable delivery: the canvas URL gave no delivery"},
        {delivery, {{"kind", "body"}, {"text", "not json"}},
         "refresh_failed: unreadable delivery: the canvas URL gave no JSON (8 bytes)"},
        {delivery, {{"kind", "truncate"}}, "refresh_failed: the canvas URL cannot be reached: "},
        {delivery, {{"kind", "redirect"}, {"to", "/nowhere"}}, "refresh_failed: the canvas URL answered 404: no file at /nowhere"},
        {new_file, {{"kind", "status"}, {"status", "404"}}, "refresh_failed: idle_breathe_v2.mp4 arrived incomplete (404)"},
        {new_file, {{"kind", "truncate"}}, "refresh_failed: idle_breathe_v2.mp4 arrived incomplete (200)"},
        {new_file, {{"kind", "body"}, {"text", ""}}, "refresh_failed: idle_breathe_v2.mp4 arrived incomplete (200)"},
    };
    double now = 3602;
    for (const Case& c : cases) {
        auto rule = c.rule;
        // The rule serves one answer only and is used up within its round, so the next round meets
        // just its own fault.
        rule["times"] = "1";
        service->misbehave(c.path, rule);
        refresh->advance(now, player);
        double at = now + 1;
        turn(at);
        // A failed check ends the round in one turn. If the check passed, the keeping runs and
        // needs a second turn. `at` ends up as the time of the failure, from which the next hour
        // is counted: the first round fails at 3603, so its next check is due at 7203.
        if (refresh->state().keep_in_flight) turn(at = now + 2);
        const Events events = player.take();
        // Exactly one event: a failure may neither pass in silence nor be reported twice.
        ASSERT_EQ(events.size(), 1u) << c.event;
        EXPECT_EQ(events[0].rfind(c.event, 0), 0u) << events[0];
        EXPECT_TRUE(refresh->state().check_due);
        EXPECT_EQ(refresh->state().next_check, at + 3600) << "a player with a delivery checks hourly";
        EXPECT_EQ(read_file(kept->release_path()), release_text) << c.event;
        // The unchanged release file is not enough; the files it names must be usable too, so a
        // start from the store is tried after every failure.
        EXPECT_TRUE(start_from_store(*kept)) << "the kept release is whole";
        now = refresh->state().next_check;
    }
    // Once the service behaves, the release arrives after all.
    refresh->advance(now, player);
    // The first turn takes the delivery, the second the outcome of the keeping. Nine failures in a
    // row have not kept the refresh from switching.
    turn(now + 1);
    turn(now + 2);
    EXPECT_EQ(player.take(), (Events{"switch fixture-2"}));
}

TEST_F(RefreshWithService, TheNextStartHasTheConfigurationTheStoreAndTheKeptRelease) {
    torva::Character nork;
    nork.canvas_id = "c1";
    // The service's address from the environment and the canvas id of the character together have
    // to give the same URL that the fixture wrote out by hand.
    const torva::Environment env({{"APP_API_BASE", service->base()}});
    const ContentStart before = start_content(data.path(), env, nork);
    EXPECT_EQ(before.config.url, config.url);
    // Pointer equality: the fixture still holds the store, so the start must get that object and
    // no second one for the same folder.
    EXPECT_EQ(before.store, kept) << "the one store of the canvas";
    EXPECT_FALSE(before.kept);
    // The id belongs to the data folder. Asking again gives the same one, and so does the second
    // start below.
    EXPECT_EQ(before.config.install_id, install_id(data.path()));

    first_run();
    const ContentStart after = start_content(data.path(), env, nork);
    ASSERT_TRUE(after.kept);
    EXPECT_EQ(after.kept->release_id, "fixture-1");
    EXPECT_EQ(after.config.install_id, before.config.install_id);
}

TEST(SharedStore, OneObjectPerCanvasFolderWhileItIsHeld) {
    TestFolder data;
    const std::string canvas = "https://api.test/v1/canvases/c1/delivery";
    auto first = shared_store(data.path(), canvas);
    EXPECT_EQ(shared_store(data.path(), canvas + "?target=mac"), first) << "the query does not name the canvas";
    // The same folder spelt with "." and a trailing slash must lead to the same object, so folders
    // cannot be compared by their raw text.
    EXPECT_EQ(shared_store(data.path() / "." / "", canvas), first);
    EXPECT_NE(shared_store(data.path(), "https://api.test/v1/canvases/c2/delivery"), first);
    // A weak pointer watches the store without keeping it alive, so after the reset it tells
    // whether anyone else still holds it.
    std::weak_ptr<const Kept> gone = first;
    first.reset();
    EXPECT_TRUE(gone.expired()) << "the table does not hold stores alive";
    // Asking again once the object is gone gives a working store on the same folders, not an
    // expired entry.
    EXPECT_EQ(shared_store(data.path(), canvas)->files(), Kept::open(data.path(), canvas).files());
}

TEST(KeepThread, AnAnswerWithoutANumberIsKeptAsNumberZero) {
    TestFolder data;
    // This service leaves the number out of its answers.
    ContentService service(fixture_character(), {"--number", "none"});
    const FetchConfig config{service.base() + "/canvases/c1/delivery", "", "id"};
    const DeliveryResult result = fetch(config, HttpClient());
    ASSERT_TRUE(result.ok()) << *result.message();
    // Makes sure that the number is really absent here and not already zero, or the zero below
    // would prove nothing.
    ASSERT_FALSE(result.delivery()->number);
    auto kept = shared_store(data.path(), config.url);
    // Called directly, without a Refresh around it and with an empty wake, so the outcome has to
    // be fetched by waiting and polling.
    auto receiver = start_keep(kept, *result.delivery(), {});
    receiver.wait();
    auto polled = receiver.poll();
    // Two layers to open: poll tells whether a message is there, and the message itself is a
    // result that may hold an error.
    ASSERT_TRUE(std::holds_alternative<KeepOutcome>(polled));
    ASSERT_TRUE(std::get<KeepOutcome>(polled)) << std::get<KeepOutcome>(polled).error();
    EXPECT_EQ(std::get<KeepOutcome>(polled)->number, 0u);
    // The zero has to survive writing and reading, not only appear in the outcome.
    const auto release = kept->read_release();
    ASSERT_TRUE(release);
    EXPECT_EQ(release->number, 0u);
    EXPECT_EQ(release->release_id, "fixture-1");
}

// The wake runs on the worker thread once its result is there.
TEST(RefreshThreads, EachThreadHasItsNameAndWakesTheLoopAfterItsResult) {
    TestFolder data;
    ContentService service(fixture_character());
    const FetchConfig config{service.base() + "/canvases/c1/delivery", "", "id"};
    // Makes a wake that reports the name of the thread it runs on. It holds the promise by
    // reference, so the promise must outlive the call, and a promise takes a value only once, so a
    // second wake would throw.
    const auto named = [](std::promise<std::string>& woken) {
        return [&woken] {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            woken.set_value(name);
        };
    };
    std::promise<std::string> check_woken;
    auto check = start_check(config, nullptr, named(check_woken));
    // get() blocks until the wake has run. The poll that follows does not wait, so it succeeds
    // only if the result was stored before the wake.
    EXPECT_EQ(check_woken.get_future().get(), "torva-check");
    auto fetched = check.poll();
    ASSERT_TRUE(std::holds_alternative<DeliveryResult>(fetched));
    ASSERT_TRUE(std::get<DeliveryResult>(fetched).ok());
    EXPECT_TRUE(std::holds_alternative<Ended>(check.poll())) << "one message only";

    std::promise<std::string> keep_woken;
    // Uses the delivery just fetched, so the second thread does its real work before it wakes.
    auto keep = start_keep(shared_store(data.path(), config.url), *std::get<DeliveryResult>(fetched).delivery(),
                           named(keep_woken));
    EXPECT_EQ(keep_woken.get_future().get(), "torva-keep");
    EXPECT_TRUE(std::holds_alternative<KeepOutcome>(keep.poll()));
}

}  // namespace
