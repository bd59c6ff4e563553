/*
 * Covers the way from a source text to a local file or a decoded sound. resolve_source decides for
 * one source; Loader runs the same decision for submitted jobs, on two worker threads where a
 * download is needed, and hands results back by id through poll and wait. Gate URLs hold the
 * server's answer, so a test can first bring the workers into a known state, then open the gate
 * and collect. The server's request counts show which jobs really went to the network.
 */
#include "content/loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "content/kept_names.h"
#include "store_fixture.h"

namespace {

using namespace torva::content;
namespace fs = std::filesystem;

// Reads the names of all threads of this process from Linux procfs, where each thread has a folder
// with its name in "comm". The kernel keeps at most 15 characters of a name; "torva-files-0" has
// 13 and comes back whole.
std::set<std::string> thread_names() {
    std::set<std::string> names;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    return names;
}

TEST(LoaderResolveSource, WithoutAStoreOnlyExistingAbsolutePathsResolve) {
    TestFolder folder;
    const fs::path clip = folder.path() / "clip.mp4";
    write_file(clip, "clip");
    struct Case {
        std::string source;
        std::string expected;  // a path, or the message
        bool ok;
    };
    // Without a store a remote URL is refused instead of fetched. A folder is refused too,
    // although it exists. The message quotes the source exactly as it was given, with its scheme
    // and query.
    const Case cases[] = {
        {clip.string(), clip.string(), true},
        {"file://" + clip.string(), clip.string(), true},
        {(folder.path() / "absent.mp4").string(), "no local file for " + (folder.path() / "absent.mp4").string(), false},
        {folder.path().string(), "no local file for " + folder.path().string(), false},
        {"https://h/x.mp4?sig=1", "no local file for https://h/x.mp4?sig=1", false},
        {"relative/clip.mp4", "no local file for relative/clip.mp4", false},
        {"", "no local file for ", false},
        // Two leading slashes name a server on Windows (and the same file
        // here): never opened.
        {"/" + clip.string(), "no local file for /" + clip.string(), false},
        {"file:///" + clip.string(), "no local file for file:///" + clip.string(), false},
    };
    for (const Case& c : cases) {
        auto resolved = resolve_source(nullptr, c.source);
        ASSERT_EQ(resolved.ok(), c.ok) << c.source;
        EXPECT_EQ(resolved ? resolved->string() : resolved.error(), c.expected) << c.source;
    }
}

TEST_F(KeptStore, ResolveSourceFollowsItsFourRulesWithAStore) {
    const fs::path local = served.path() / "local.png";
    write_file(local, "still");
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process. It is changed just for the two relative
    // lookups and restored before the first ASSERT, which could otherwise leave the test early and
    // keep it changed for later tests.
    fs::current_path(served.path());
    auto relative = resolve_source(&kept, "local.png");
    auto relative_missing = resolve_source(&kept, "media/absent.png");
    fs::current_path(before);
    ASSERT_TRUE(relative) << relative.error();
    // The path comes back relative, as it was given, so it is valid only while the same folder is
    // current.
    EXPECT_EQ(*relative, fs::path("local.png"));
    ASSERT_FALSE(relative_missing);
    EXPECT_EQ(relative_missing.error(), "media/absent.png is not there");

    // The local path is absolute, so this gives two leading slashes. On Linux that still names the
    // existing file, which shows that the refusal comes from the spelling and not from a missing
    // file.
    const std::string network = "/" + local.string();
    auto network_path = resolve_source(&kept, network);
    ASSERT_FALSE(network_path);
    EXPECT_EQ(network_path.error(), network + " is not there");

    auto absolute_missing = resolve_source(&kept, "/no/such/file.mp4");
    ASSERT_FALSE(absolute_missing);
    EXPECT_EQ(absolute_missing.error(), "/no/such/file.mp4 is not there");

    const std::string url = server.url("/any/r/clip.mp4?sig=1");
    auto fetched = resolve_source(&kept, url);
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_EQ(*fetched, kept.kept_path(url));
    // A new signature on the same path finds the kept file, hence one request for both calls.
    auto again = resolve_source(&kept, server.url("/any/r/clip.mp4?sig=2"));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *fetched);
    EXPECT_EQ(server.count("/any/r/clip.mp4"), 1);

    auto missing = resolve_source(&kept, server.url("/status/404/r/gone.mp4"));
    ASSERT_FALSE(missing);
    // The store's own message passes through unchanged.
    EXPECT_EQ(missing.error(), "gone.mp4 arrived incomplete (404)");
}

// Adds to the fixture a store that can be shared with a loader, and a way to collect results.
class LoaderJobs : public KeptStore {
protected:
    // Shared ownership lets worker threads go on using the store after the loader is gone. Claims
    // are counted on the store object, so the tests have to ask this one and not `kept`.
    std::shared_ptr<const Kept> store =
        std::make_shared<const Kept>(Kept::open(data.path(), "https://api.example.com/v1/canvases/c1/delivery"));

    // Collects up to n results. An empty wait means that no job is left to wait for, so a lost job
    // gives a short list, caught by the size checks, and not a hang. Workers finish in any order;
    // sorting by id makes results[i] the i-th submitted job.
    std::vector<LoadResult> wait_for(Loader& loader, std::size_t n) {
        std::vector<LoadResult> results;
        while (results.size() < n) {
            auto r = loader.wait();
            if (!r) break;
            results.push_back(std::move(*r));
        }
        std::sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        return results;
    }
};

TEST_F(LoaderJobs, TwoJobsForOneMissingFileMakeOneDownloadOnTwoNamedWorkers) {
    auto loader = Loader::start(store).value();
    loader->submit({1, server.url("/gate/two/clip.mp4?sig=a"), LoadKind::Resolve});
    while (server.count("/gate/two/clip.mp4") == 0) std::this_thread::yield();
    loader->submit({2, server.url("/gate/two/clip.mp4?sig=b"), LoadKind::Resolve});
    while (store->waiting_for_claims() == 0 && server.count("/gate/two/clip.mp4") < 2) std::this_thread::yield();
    // Both workers are busy with a job now.
    const auto names = thread_names();
    EXPECT_EQ(names.count("torva-files-0"), 1u);
    EXPECT_EQ(names.count("torva-files-1"), 1u);
    // Both workers are held at the gate, so poll has nothing to give and must say so without
    // blocking.
    EXPECT_EQ(loader->poll().has_value(), false);
    server.open_gate("two");

    const auto results = wait_for(*loader, 2);
    ASSERT_EQ(results.size(), 2u);
    ASSERT_TRUE(results[0].path()) << *results[0].message();
    ASSERT_TRUE(results[1].path()) << *results[1].message();
    // The worker that waited for the claim gets the same file as the one that downloaded it.
    EXPECT_EQ(*results[0].path(), *results[1].path());
    EXPECT_EQ(server.count("/gate/two/clip.mp4"), 1);
}

TEST_F(LoaderJobs, SoundsAreDecodedByContentAndFailuresDoNotStopTheWorkers) {
    // A WAV file behind a name that says MP3, and a file that is no sound.
    fs::copy_file(fs::path(TORVA_MEDIA_FIXTURES) / "tone-s16-stereo-16k.wav", served.path() / "tone.mp3");
    // The name says WAV but the bytes are 4096 times "x", so decoding has to fail after a
    // successful download.
    write_file(served.path() / "text.wav", std::string(4096, 'x'));
    auto loader = Loader::start(store).value();
    // Jobs 11, 12 and 13 fail in different ways: by decoding, by download and by a missing local
    // file. Job 14 comes after them and must still succeed.
    loader->submit({10, server.url("/files/tone.mp3?sig=1"), LoadKind::Sound});
    loader->submit({11, server.url("/files/text.wav"), LoadKind::Sound});
    loader->submit({12, server.url("/status/500/broken.wav"), LoadKind::Sound});
    loader->submit({13, "missing/relative.wav", LoadKind::Resolve});
    loader->submit({14, server.url("/any/after.png"), LoadKind::Resolve});

    const auto results = wait_for(*loader, 5);
    ASSERT_EQ(results.size(), 5u);
    ASSERT_TRUE(results[0].sound()) << *results[0].message();
    EXPECT_EQ(results[0].sound()->channels, 2u);
    EXPECT_EQ(results[0].sound()->sample_rate, 16000u);
    EXPECT_GT(results[0].sound()->frames(), 0u);
    // The wording of a decoding error is left open; it only may not be empty.
    ASSERT_TRUE(results[1].message());
    EXPECT_FALSE(results[1].message()->empty());
    ASSERT_TRUE(results[2].message());
    EXPECT_EQ(*results[2].message(), "broken.wav arrived incomplete (500)");
    ASSERT_TRUE(results[3].message());
    EXPECT_EQ(*results[3].message(), "missing/relative.wav is not there");
    ASSERT_TRUE(results[4].path());
    EXPECT_EQ(read_file(*results[4].path()), "content of /any/after.png");
}

TEST_F(LoaderJobs, PlaysLocalFilesWithoutAStore) {
    const fs::path wav = fs::path(TORVA_MEDIA_FIXTURES) / "tone-u8-8k.wav";
    // A null store is allowed: local files still play, and the remote job 3 is answered with a
    // message and no request.
    auto loader = Loader::start(nullptr).value();
    loader->submit({1, "file://" + wav.string(), LoadKind::Sound});
    loader->submit({2, wav.string(), LoadKind::Resolve});
    loader->submit({3, server.url("/any/x.mp4"), LoadKind::Resolve});
    const auto results = wait_for(*loader, 3);
    ASSERT_EQ(results.size(), 3u);
    ASSERT_TRUE(results[0].sound()) << *results[0].message();
    EXPECT_EQ(results[0].sound()->sample_rate, 8000u);
    ASSERT_TRUE(results[1].path());
    EXPECT_EQ(*results[1].path(), wav);
    ASSERT_TRUE(results[2].message());
    EXPECT_EQ(*results[2].message(), "no local file for " + server.url("/any/x.mp4"));
    EXPECT_EQ(server.count("/any/x.mp4"), 0);
}

TEST_F(LoaderJobs, DroppingTheLoaderWithJobsWaitingDoesNotBlock) {
    auto loader = Loader::start(store).value();
    loader->submit({1, server.url("/gate/never/a.mp4"), LoadKind::Resolve});
    loader->submit({2, server.url("/gate/never/b.mp4"), LoadKind::Resolve});
    loader->submit({3, server.url("/gate/never/c.mp4"), LoadKind::Resolve});
    while (server.count("/gate/never/a.mp4") + server.count("/gate/never/b.mp4") < 2) std::this_thread::yield();
    // Dropping the loader must not wait for its workers: both are held at a gate that opens only
    // after this line, so a join here would never return.
    loader.reset();
    // The two busy workers finish their jobs once the answers come, and the
    // third job is never started.
    server.open_gate("never");
    // The loader can no longer report anything, so the end of the two running jobs is read from
    // the store.
    while (!store->is_kept(server.url("/gate/never/a.mp4")) || !store->is_kept(server.url("/gate/never/b.mp4")))
        std::this_thread::yield();
    // Job c was still queued when the loader went away, so its URL must never have been requested.
    EXPECT_EQ(server.count("/gate/never/c.mp4"), 0);
}

TEST_F(LoaderJobs, FilesOnDiskAreAnsweredInSubmitItself) {
    const fs::path wav = fs::path(TORVA_MEDIA_FIXTURES) / "tone-u8-8k.wav";
    const std::string url = server.url("/any/kept.mp4?sig=1");
    // Puts the file into the store beforehand. This is the one request that the count at the end
    // allows.
    ASSERT_TRUE(store->keep_file(url));
    auto loader = Loader::start(store).value();
    struct Case {
        std::string source;
        std::string expected;  // a path, or the message
    };
    // None of these sources needs the network: two name a local file, one differs from the kept
    // URL only in its signature, and one is a missing relative path, whose answer is known at once
    // too.
    const Case cases[] = {
        {wav.string(), wav.string()},
        {"file://" + wav.string(), wav.string()},
        {server.url("/any/kept.mp4?sig=2"), store->kept_path(url).string()},
        {"media/absent.png", "media/absent.png is not there"},
    };
    std::uint64_t id = 0;
    for (const Case& c : cases) {
        loader->submit({++id, c.source, LoadKind::Resolve});
        // A poll right after submit, with no wait in between, succeeds reliably only if submit
        // itself has stored the result.
        auto result = loader->poll();
        ASSERT_TRUE(result) << c.source;
        EXPECT_EQ(result->id, id);
        EXPECT_EQ(result->path() ? result->path()->string() : *result->message(), c.expected) << c.source;
    }
    EXPECT_EQ(server.count("/any/kept.mp4"), 1);
    // A result that was handed out no longer counts as outstanding.
    EXPECT_EQ(loader->outstanding(), 0u);
}

TEST_F(LoaderJobs, CancelledJobsLeaveTheQueueAndTheirResultsAreNeverHandedOut) {
    // Atomic because the wake can run on a worker thread while the test thread reads the counter.
    std::atomic<int> wakes{0};
    auto loader = Loader::start(store, [&] { ++wakes; }).value();
    loader->submit({1, server.url("/gate/held/a.mp4"), LoadKind::Resolve});
    loader->submit({2, server.url("/gate/held/b.mp4"), LoadKind::Resolve});
    while (server.count("/gate/held/a.mp4") + server.count("/gate/held/b.mp4") < 2) std::this_thread::yield();
    // Both workers are busy; the third waits in the queue.
    loader->submit({3, server.url("/gate/held/c.mp4"), LoadKind::Resolve});
    // Two kinds of cancelling: job 3 is still queued and is removed before it starts, while job 1
    // is already downloading. That download runs on and its file is kept, but its result is
    // dropped.
    loader->cancel(3);
    loader->cancel(1);
    // Three jobs submitted less two cancelled leaves job 2.
    EXPECT_EQ(loader->outstanding(), 1u);
    server.open_gate("held");
    auto result = loader->wait();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->id, 2u);
    EXPECT_FALSE(loader->wait());  // nothing else is wanted
    while (!store->is_kept(server.url("/gate/held/a.mp4"))) std::this_thread::yield();
    EXPECT_EQ(server.count("/gate/held/c.mp4"), 0);
    // Job 2 must have caused a wake. Whether the cancelled job 1 causes one too is left open,
    // hence "at least".
    EXPECT_GE(wakes.load(), 1);
}

TEST_F(LoaderJobs, ASourceMarkedFailedFailsAtOnceWithoutADownload) {
    auto loader = Loader::start(store).value();
    const std::string url = server.url("/any/slow.mp4?sig=1");
    // The mark is set before the job is submitted, so submit can answer it at once and poll needs
    // no wait.
    loader->mark_failed(url);
    loader->submit({7, url, LoadKind::Sound});
    auto result = loader->poll();
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->message());
    // The message names the whole source, query included, and not just the file name.
    EXPECT_EQ(*result->message(), url + " was given up");
    // Another source is untouched.
    loader->submit({8, server.url("/any/fine.mp4"), LoadKind::Resolve});
    auto fine = loader->wait();
    ASSERT_TRUE(fine);
    EXPECT_TRUE(fine->path());
    // The failed source was never requested, not even while the other job was running.
    EXPECT_EQ(server.count("/any/slow.mp4"), 0);
}

}  // namespace
