/*
 * Runs the store of downloaded files against a local HTTP server, both supplied by the KeptStore
 * fixture. The path of a URL picks how the server answers: whole, short, empty, with a given
 * status, stalled, or held behind a gate. The tests ask keep_file for such URLs, then compare the
 * returned path or error text with the files on disk and with the number of requests the server
 * counted. That count is what tells a file found in the store from one fetched again.
 */
#include <gtest/gtest.h>

#include <thread>

#include "content/kept_names.h"
#include "store_fixture.h"

namespace {

using namespace torva::content;
namespace fs = std::filesystem;

TEST_F(KeptStore, FoldersFollowTheDataFolderAndTheCanvas) {
    EXPECT_EQ(kept.root(), fs::absolute(data.path()) / "TorvaPlayer");
    // The canvas folder is named by a key derived from the delivery URL, so one data folder can
    // hold several canvases side by side.
    EXPECT_EQ(kept.canvas(), kept.root() / canvas_key("https://api.example.com/v1/canvases/c1/delivery"));
    EXPECT_EQ(kept.files(), kept.canvas() / "files");
    EXPECT_EQ(kept.release_path(), kept.canvas() / "release.json");
    EXPECT_TRUE(all_files(data.path()).empty()) << "open creates nothing";
}

TEST_F(KeptStore, KeepsAFileOnceWhateverHostOrQuery) {
    const std::string url = server.url("/any/media/clip.mp4?sig=1");
    EXPECT_FALSE(kept.is_kept(url));
    auto path = kept.keep_file(url);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, kept.files() / kept_name(url));
    EXPECT_EQ(read_file(*path), "content of /any/media/clip.mp4");
    EXPECT_TRUE(kept.is_kept(url));

    // This URL shares only its path and port with the first one. The port has to be the real one,
    // so that a needless second download would reach the server and show up in the count below.
    const std::string same = "http://localhost:" + std::to_string(server.port()) + "/any/media/clip.mp4?sig=2";
    auto again = kept.keep_file(same);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *path);
    EXPECT_EQ(server.count("/any/media/clip.mp4"), 1);
    // Looks for leftovers of unfinished downloads: the finished file must be the only trace.
    EXPECT_TRUE(part_files().empty());
}

TEST_F(KeptStore, UpperCaseExtensionIsKeptAsItIs) {
    auto path = kept.keep_file(server.url("/any/Clip.MP4"));
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(path->extension(), ".MP4");
}

TEST_F(KeptStore, BadDownloadsLeaveNoKeptFile) {
    struct Case {
        std::string path;
        std::string message;
    };
    // Status 200 alone is not enough, as the short and empty bodies show, and neither are 204 and
    // 304, which bring no file. The last case also pins that messages use the decoded name:
    // f%20g.mp4 is reported as "f g.mp4".
    const Case cases[] = {
        {"/status/404/a.mp4", "a.mp4 arrived incomplete (404)"},
        {"/status/500/b.mp4", "b.mp4 arrived incomplete (500)"},
        {"/status/304/c.mp4", "c.mp4 arrived incomplete (304)"},
        {"/short/d.mp4", "d.mp4 arrived incomplete (200)"},
        {"/empty/e.mp4", "e.mp4 arrived incomplete (200)"},
        {"/status/204/f%20g.mp4", "f g.mp4 arrived incomplete (204)"},
    };
    for (const Case& c : cases) {
        const std::string url = server.url(c.path);
        auto path = kept.keep_file(url);
        ASSERT_FALSE(path) << c.path;
        EXPECT_EQ(path.error(), c.message);
        EXPECT_FALSE(kept.is_kept(url)) << c.path;
    }
    // Checked after the loop, so it covers whatever any of the cases could have left behind.
    EXPECT_TRUE(all_files(kept.files()).empty());
}

TEST_F(KeptStore, UnreachableServerCannotBeDownloaded) {
    // Nothing normally listens on port 1 of the loopback address, so the connection is refused
    // without a wait.
    auto path = kept.keep_file("http://127.0.0.1:1/media/x.png?sig=1");
    ASSERT_FALSE(path);
    // rfind with position 0 is a prefix test. The rest of the message is the reason for the failed
    // connection, whose wording may vary, so the next check only asks that there is one.
    EXPECT_EQ(path.error().rfind("x.png cannot be downloaded: ", 0), 0u) << path.error();
    EXPECT_GT(path.error().size(), std::string("x.png cannot be downloaded: ").size());
    EXPECT_TRUE(all_files(kept.files()).empty());
}

// A file whose head arrived was found: a failure of its body is an
// incomplete arrival, not a download that could not happen. A redirect's head
// is not the file's: a redirect to a silent host cannot be downloaded.
TEST_F(KeptStore, FailuresAfterTheHeadArriveIncomplete) {
    // Limits of 300 ms let the stalled answers fail quickly. They need a client of their own,
    // hence a second store opened on the same data folder.
    torva::content::HttpSettings quick;
    quick.head_timeout_ms = 300;
    quick.body_timeout_ms = 300;
    const auto store = torva::content::Kept::open(data.path(), "https://api.example.com/v1/canvases/c1/delivery",
                                                  std::make_shared<const torva::content::HttpClient>(quick));
    struct Case {
        std::string path;
        std::string starts;
    };
    const Case cases[] = {
        {"/stallbody/a.mp4", "a.mp4 arrived incomplete: Timeout was reached: the body took longer than 300 ms"},
        {"/redirectstall/b.mp4", "b.mp4 cannot be downloaded: Timeout was reached: no response head within 300 ms"},
        {"/stall/c.mp4", "c.mp4 cannot be downloaded: Timeout was reached: no response head within 300 ms"},
    };
    for (const Case& c : cases) {
        auto path = store.keep_file(server.url(c.path));
        ASSERT_FALSE(path) << c.path;
        EXPECT_EQ(path.error(), c.starts);
    }
    EXPECT_TRUE(all_files(store.files()).empty());
}

TEST_F(KeptStore, BodyWithoutLengthIsKeptWhole) {
    // An answer without a length gives nothing to compare the received size with, so a body that
    // ends normally has to count as complete.
    auto path = kept.keep_file(server.url("/nolength/s.wav"));
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(read_file(*path), "content of /nolength/s.wav");
}

TEST_F(KeptStore, FilesFolderThatCannotBeMadeGivesTheIoError) {
    // A plain file takes the place of the canvas folder, which makes it impossible to create
    // "files" below it.
    write_file(kept.canvas(), "a file where the canvas folder should be");
    auto path = kept.keep_file(server.url("/any/x.mp4"));
    ASSERT_FALSE(path);
    EXPECT_FALSE(path.error().empty());
    EXPECT_EQ(path.error().find("x.mp4"), std::string::npos) << "the I/O text alone: " << path.error();
    // The folder is made before the request goes out, so a store that cannot write causes no
    // traffic.
    EXPECT_EQ(server.count("/any/x.mp4"), 0);
}

TEST_F(KeptStore, TwoCallersForOneMissingFileCauseOneDownload) {
    const std::string url = server.url("/gate/one/clip.mp4?sig=a");
    // The threads overwrite these placeholders, and they are read only after both joins, so they
    // need no lock.
    torva::Result<fs::path> first = torva::fail("not run"), second = torva::fail("not run");
    std::thread a([&] { first = kept.keep_file(url); });
    // The first download is under way once the server has seen it; the second
    // caller then has to wait for the claim.
    while (server.count("/gate/one/clip.mp4") == 0) std::this_thread::yield();
    std::thread b([&] { second = kept.keep_file(server.url("/gate/one/clip.mp4?sig=b")); });
    // Without the claim the second caller would fetch the file itself.
    while (kept.waiting_for_claims() == 0 && server.count("/gate/one/clip.mp4") < 2) std::this_thread::yield();
    // The gate opens only when the second caller is waiting or has sent its own request. Accepting
    // the second outcome lets a broken claim fail at the count below instead of hanging the loop
    // above.
    server.open_gate("one");
    a.join();
    b.join();
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(server.count("/gate/one/clip.mp4"), 1);
    EXPECT_EQ(read_file(*first), "content of /gate/one/clip.mp4");
}

TEST_F(KeptStore, HostileUrlsNeverWriteOutsideTheFilesFolder) {
    const char* paths[] = {
        "/any/../../../../escape.mp4",   "/any/%2e%2e/%2e%2e/%2e%2e/escape.mp4",
        "/any/%2E%2E%2F%2E%2E%2Fescape.mp4", "/any/..%5C..%5C..%5Cescape.mp4",
        "/any/a%00b.mp4",                "/any/%00",
        "/any/C:%5Cescape.mp4",          "/any/%2F%2Fescape.mp4",
        "/any/x.%2e%2e",                 "/any/..",
    };
    for (const char* p : paths) {
        auto path = kept.keep_file(server.url(p));
        // Either outcome is accepted for these paths; what matters is where a file ends up if one
        // is kept.
        if (path) {
            EXPECT_EQ(path->parent_path(), kept.files()) << p;
            // Position 64 means exactly 64 lower-case hex digits come first, so nothing of the
            // URL's own name can lead the file name.
            EXPECT_EQ(path->filename().string().find_first_not_of("0123456789abcdef"), 64u) << p;
        }
    }
    // The whole data folder is searched, not just the returned paths, so a stray file is found
    // even if its call reported an error. Every name must lie directly in the files folder, with
    // no further slash.
    for (const std::string& name : all_files(data.path())) {
        const std::string prefix = fs::relative(kept.files(), data.path()).generic_string() + "/";
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        EXPECT_EQ(name.find('/', prefix.size()), std::string::npos) << name;
    }
    // At least one path must have been kept, or the loops above would have proved nothing.
    EXPECT_FALSE(all_files(kept.files()).empty());
    EXPECT_TRUE(all_files(served.path()).empty());
}

}  // namespace
