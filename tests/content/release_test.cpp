/*
 * Checks what the player keeps on disk: an install id, and for a canvas one release with its media
 * files. The id tests plant a file and look at what install_id returns and leaves behind. The
 * release tests take a delivery through keep_release, which fetches its media from a test server
 * and writes the release file last, then through read_release, prune and start_from_store on the
 * same folder. The server counts its requests, so a test can tell a file fetched again from one
 * already there. Each test builds its own folder, so order between tests does not matter.
 */
#include <gtest/gtest.h>

#include "content/install_id.h"
#include "content/kept_names.h"
#include "core/text.h"
#include "store_fixture.h"

namespace {

using namespace torva::content;
namespace fs = std::filesystem;

// --- install id ----------------------------------------------------------

bool is_fresh_v4(const std::string& id) {
    // In the 8-4-4-4-12 layout, index 14 is the version digit and index 19 the variant digit,
    // which is 8, 9, a or b. is_install_id comes first so that the two indexes are read only on a
    // string it accepted. Capitals are refused because a newly made id is lower case, though a
    // stored one may have them.
    return is_install_id(id) && id.find_first_of("ABCDEF") == std::string::npos && id[14] == '4' &&
           std::string("89ab").find(id[19]) != std::string::npos;
}

TEST(KeptInstallId, FreshIdIsAVersion4UuidKeptWithoutLineEnd) {
    TestFolder data;
    const std::string id = install_id(data.path());
    EXPECT_TRUE(is_fresh_v4(id)) << id;
    // The whole file is compared, so a line end after the id would fail here.
    EXPECT_EQ(read_file(data.path() / "TorvaPlayer" / "install-id"), id);
    // The second call must read the file back instead of making another id.
    EXPECT_EQ(install_id(data.path()), id);
}

// Stored text is neither trimmed nor repaired: one trailing newline is enough for a new id. An
// accepted id comes back exactly as stored, so capitals stay capitals.
TEST(KeptInstallId, WhatIsReadIsKeptOnlyWhenItIsExactlyAnId) {
    struct Case {
        std::string stored;
        bool kept;
    };
    const Case cases[] = {
        {"0E2A9C1B-6F1D-4C3A-9B7E-1234567890AB", true},
        {"0e2a9c1b-6f1d-4c3a-9b7e-1234567890ab", true},
        {"0e2a9c1b-6f1d-1c3a-0b7e-1234567890ab", true},  // any hex digits count
        {"0e2a9c1b-6f1d-4c3a-9b7e-1234567890ab\n", false},
        {"0e2a9c1b-6f1d-4c3a-9b7e-1234567890ab\r\n", false},
        {" 0e2a9c1b-6f1d-4c3a-9b7e-1234567890ab", false},
        {"0e2a9c1b-6f1d-4c3a-9b7e-1234567890a", false},
        {"0e2a9c1b-6f1d-4c3a-9b7e-1234567890ag", false},
        {"0e2a9c1b66f1d-4c3a-9b7e-1234567890ab", false},
        {"", false},
        {std::string(5000, 'a'), false},
    };
    for (const Case& c : cases) {
        // A folder for each case, so that an id written by the case before cannot be read by
        // mistake.
        TestFolder data;
        write_file(data.path() / "TorvaPlayer" / "install-id", c.stored);
        const std::string id = install_id(data.path());
        if (c.kept) {
            EXPECT_EQ(id, c.stored);
        } else {
            EXPECT_TRUE(is_fresh_v4(id)) << id;
            // The new id must also reach the file, or the next start would make yet another one.
            EXPECT_EQ(read_file(data.path() / "TorvaPlayer" / "install-id"), id) << "replaced: " << c.stored;
        }
    }
}

TEST(KeptInstallId, UnwritableStoreGivesANewIdEachTime) {
    TestFolder data;
    // A plain file with the folder's name makes it impossible to create the folder or anything
    // below it, whatever the user's rights.
    write_file(data.path() / "TorvaPlayer", "a file where the store root should be");
    const std::string first = install_id(data.path());
    const std::string second = install_id(data.path());
    EXPECT_TRUE(is_fresh_v4(first));
    EXPECT_TRUE(is_fresh_v4(second));
    // Without a file nothing else remembers the id, not even within one process.
    EXPECT_NE(first, second);
}

// --- release.json --------------------------------------------------------

TEST_F(KeptStore, ReleaseIsReadOnlyWhenEveryMemberHasItsType) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Member order is free and an empty release id is accepted. The number must be written as an
    // unsigned 64-bit integer: 18446744073709551615 is the largest and one more is refused, as is
    // 1e2, although its value is 100.
    const Case cases[] = {
        {R"({"delivery":{"a":1},"number":7,"release_id":"r7"})", true},
        {R"({"release_id":"r7","number":0,"delivery":{}})", true},
        {R"({"delivery":{},"number":18446744073709551615,"release_id":""})", true},
        {R"({"delivery":{},"number":-1,"release_id":"r"})", false},
        {R"({"delivery":{},"number":"7","release_id":"r"})", false},
        {R"({"delivery":{},"number":7.5,"release_id":"r"})", false},
        {R"({"delivery":{},"number":1e2,"release_id":"r"})", false},
        {R"({"delivery":{},"number":18446744073709551616,"release_id":"r"})", false},
        {R"({"delivery":{},"number":null,"release_id":"r"})", false},
        {R"({"delivery":{},"release_id":"r"})", false},
        {R"({"delivery":[],"number":7,"release_id":"r"})", false},
        {R"({"delivery":"{}","number":7,"release_id":"r"})", false},
        {R"({"number":7,"release_id":"r"})", false},
        {R"({"delivery":{},"number":7,"release_id":7})", false},
        {R"({"delivery":{},"number":7})", false},
        {R"([{"delivery":{},"number":7,"release_id":"r"}])", false},
        {R"({"delivery":{},"number":7,"release_id":"r")", false},
        {"", false},
        {"\xff", false},
    };
    EXPECT_FALSE(kept.read_release()) << "no file";
    // One store object reads all the cases, so read_release has to go to the disk at each call.
    for (const Case& c : cases) {
        write_file(kept.release_path(), c.text);
        EXPECT_EQ(kept.read_release().has_value(), c.valid) << c.text;
    }
    // "z" stands before "a" on purpose: the member order must survive reading and writing, not be
    // sorted.
    write_file(kept.release_path(), R"({"delivery":{"z":1,"a":[true]},"number":42,"release_id":"rel"})");
    const auto release = kept.read_release();
    ASSERT_TRUE(release);
    EXPECT_EQ(release->release_id, "rel");
    EXPECT_EQ(release->number, 42u);
    std::string text;
    torva::json::write_compact(text, release->delivery);
    EXPECT_EQ(text, R"({"z":1,"a":[true]})");
}

// --- media URLs ----------------------------------------------------------

TEST(KeptMediaUrls, CollectsEdgesThenNodesEachOnce) {
    // The nodes come first in this text, yet the edges' URLs must lead the result. Within e1 the
    // order is clip, sizes, sound. The "webm" entry, the size whose "av1" is a number, the null
    // members and the sound without a URL add nothing. n3 repeats the clip of e1, so its URL is
    // listed once, at its first place.
    const char* text = R"({"runtimeGraph":{
        "nodes":[{"id":"n1","transparentThumbnailUrl":"https://h/t1.png"},{"id":"n2"},
                 {"id":"n3","transparentThumbnailUrl":"https://h/a.mp4"}],
        "edges":[{"id":"e1","videos":{"av1":"https://h/a.mp4","webm":"https://h/a.webm",
                   "variants":{"small":{"av1":"https://h/a-s.mp4"},"large":{"av1":"https://h/a-l.mp4"},"odd":{"av1":5}}},
                  "sound":{"url":"https://h/s.mp3"}},
                 {"id":"e2","videos":null,"sound":null},
                 {"id":"e3","videos":{"av1":"/local/b.mp4","variants":null},"sound":{"loop":true}}]}})";
    auto parsed = torva::json::parse(text);
    ASSERT_TRUE(parsed);
    auto urls = media_urls(*parsed);
    ASSERT_TRUE(urls) << urls.error();
    // The local path is listed as well: media_urls does not sort out what is remote, and
    // keep_release has to.
    EXPECT_EQ(*urls, (std::vector<std::string>{"https://h/a.mp4", "https://h/a-s.mp4", "https://h/a-l.mp4",
                                               "https://h/s.mp3", "/local/b.mp4", "https://h/t1.png"}));
}

// The engine keeps the last size of a repeated name; the store keeps the
// files of both.
TEST(KeptMediaUrls, EverySizeOfARepeatedNameCounts) {
    // This works only while the parser hands on both members named "s" instead of merging them.
    auto parsed = torva::json::parse(R"({"runtimeGraph":{"nodes":[],"edges":[{"id":"e","videos":{
        "variants":{"s":{"av1":"https://h/1.mp4"},"s":{"av1":"https://h/2.mp4"}}}}]}})");
    ASSERT_TRUE(parsed);
    auto urls = media_urls(*parsed);
    ASSERT_TRUE(urls) << urls.error();
    EXPECT_EQ(*urls, (std::vector<std::string>{"https://h/1.mp4", "https://h/2.mp4"}));
}

TEST(KeptMediaUrls, MalformedGraphsAreNamed) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A member of the wrong type gets the same message as a missing one: nodes as an object, or an
    // id that is the number 1. An empty array is fine, as the rows that get as far as the ids
    // show.
    const Case cases[] = {
        {R"({})", "no runtimeGraph"},
        {R"({"runtimeGraph":[]})", "no runtimeGraph"},
        {R"([])", "no runtimeGraph"},
        {R"({"runtimeGraph":{"edges":[]}})", "runtimeGraph has no nodes"},
        {R"({"runtimeGraph":{"nodes":{},"edges":[]}})", "runtimeGraph has no nodes"},
        {R"({"runtimeGraph":{"nodes":[]}})", "runtimeGraph has no edges"},
        {R"({"runtimeGraph":{"nodes":[{"id":1}],"edges":[]}})", "a node has no id"},
        {R"({"runtimeGraph":{"nodes":["n"],"edges":[]}})", "a node has no id"},
        {R"({"runtimeGraph":{"nodes":[{"id":"n"}],"edges":[{}]}})", "an edge has no id"},
    };
    for (const Case& c : cases) {
        auto parsed = torva::json::parse(c.text);
        ASSERT_TRUE(parsed) << c.text;
        auto urls = media_urls(*parsed);
        ASSERT_FALSE(urls) << c.text;
        EXPECT_EQ(urls.error(), c.message) << c.text;
    }
}

// --- keep_release, prune and the start ----------------------------------

class KeptReleases : public KeptStore {
protected:
    // The query is part of the URL that names the kept file, while the server counts requests by
    // path alone.
    std::string clip = server.url("/any/m/clip.mp4?sig=1");
    std::string variant = server.url("/any/m/clip-small.mp4?sig=1");
    std::string sound = server.url("/any/m/sound.MP3?sig=1");
    std::string thumbnail = server.url("/any/m/thumb.png?sig=1");
    // Members are initialised in the order they are declared, so the four URLs must stand above
    // this line.
    std::string delivery = delivery_with(clip, variant, sound, thumbnail);

    // The text a localised delivery carries in place of `url`.
    std::string path_text(const std::string& url) const { return torva::path_to_utf8(kept.kept_path(url)); }
};

TEST_F(KeptReleases, KeepsEveryFileThenWritesTheReleaseAndLocalises) {
    auto result = kept.keep_release(delivery, "r1", 7);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->release_id, "r1");
    EXPECT_EQ(result->number, 7u);
    for (const auto& url : {clip, variant, sound, thumbnail}) EXPECT_TRUE(kept.is_kept(url)) << url;

    // The expected text is built with local paths throughout; then the last mention of the clip,
    // which lies outside the graph, is turned back into its URL. That is why the replacement
    // searches from the end.
    std::string expected_graph = delivery_with(path_text(clip), path_text(variant), path_text(sound),
                                               path_text(thumbnail));
    // Outside "runtimeGraph" nothing changes.
    expected_graph.replace(expected_graph.rfind(path_text(clip)), path_text(clip).size(), clip);
    EXPECT_EQ(result->delivery, expected_graph);

    // The file holds the delivery with its remote URLs, not the localised text that was returned.
    // Kept names come from those URLs, so a later start can work out the paths again.
    EXPECT_EQ(read_file(kept.release_path()), R"({"delivery":)" + delivery + R"(,"number":7,"release_id":"r1"})");
    const auto release = kept.read_release();
    ASSERT_TRUE(release);
    EXPECT_EQ(release->number, 7u);

    // A second keep of the same release fetches nothing.
    auto again = kept.keep_release(delivery, "r1", 7);
    ASSERT_TRUE(again) << again.error();
    // Still one request each after two keeps; is_kept files are skipped.
    EXPECT_EQ(server.count("/any/m/clip.mp4"), 1);
    EXPECT_EQ(server.count("/any/m/thumb.png"), 1);
    EXPECT_TRUE(part_files().empty());
}

TEST_F(KeptReleases, FirstFailureEndsTheKeepAndLeavesTheOldRelease) {
    write_file(kept.release_path(), R"({"delivery":{},"number":1,"release_id":"old"})");
    // On the same server "/status" sorts after "/any", so this URL is fetched last and the other
    // three are already kept when it fails.
    const std::string missing = server.url("/status/404/m/zzz-missing.mp4");
    auto result = kept.keep_release(delivery_with(clip, variant, missing, thumbnail), "r2", 2);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "zzz-missing.mp4 arrived incomplete (404)");
    // The release file is replaced only once every file has arrived, so a failed keep leaves the
    // old one byte for byte.
    EXPECT_EQ(read_file(kept.release_path()), R"({"delivery":{},"number":1,"release_id":"old"})");
    // Sorted by bytes, the missing file comes last: the others stay kept.
    EXPECT_TRUE(kept.is_kept(clip));
    EXPECT_TRUE(kept.is_kept(thumbnail));
}

TEST_F(KeptReleases, UnreadableDeliveriesAreRefusedWithTheirReason) {
    // The text breaks off after the colon. The parser's wording is left open here; it only has to
    // say something.
    auto bad_json = kept.keep_release("{\"runtimeGraph\":", "r", 1);
    ASSERT_FALSE(bad_json);
    EXPECT_FALSE(bad_json.error().empty());
    auto no_graph = kept.keep_release("{}", "r", 1);
    ASSERT_FALSE(no_graph);
    EXPECT_EQ(no_graph.error(), "no runtimeGraph");
    // Refusal comes before anything is written, so not even a release file appears.
    EXPECT_FALSE(fs::exists(kept.release_path()));
}

TEST_F(KeptReleases, LocalAndNonRemoteSourcesAreNeitherFetchedNorReplaced) {
    const std::string local = "/srv/media/local.mp4";
    auto result = kept.keep_release(delivery_with(clip, local, "file:///tmp/s.wav", thumbnail), "r", 3);
    ASSERT_TRUE(result) << result.error();
    EXPECT_NE(result->delivery.find("\"" + local + "\""), std::string::npos);
    EXPECT_NE(result->delivery.find("\"file:///tmp/s.wav\""), std::string::npos);
    // Two of the four sources are remote, the clip and the thumbnail, so two files are stored.
    EXPECT_EQ(all_files(kept.files()).size(), 2u);
}

TEST_F(KeptReleases, PruneRemovesStrayAndOldFilesAndNothingOutside) {
    ASSERT_TRUE(kept.keep_release(delivery, "r1", 1));
    // A well-formed kept name that r1 does not mention: prune must decide by the release's URLs
    // and not by the look of the name.
    const std::string old_file = kept_name(server.url("/any/old/previous.mp4"));
    write_file(kept.files() / old_file, "older release");
    write_file(kept.files() / "0123456789abcdef.part", "interrupted");
    // A folder inside files() has to go with its contents too.
    write_file(kept.files() / "odd" / "deep.txt", "a folder inside");
    write_file(kept.canvas() / "beside.txt", "beside the files folder");
    // The same name as the stray file above, so a prune that reached beyond its own canvas would
    // show.
    write_file(kept.root() / "other-canvas" / "files" / old_file, "another canvas");
    write_file(data.path() / "settings.json", "{}");

    const auto release = kept.read_release();
    ASSERT_TRUE(release);
    // prune needs the release as read from the disk, with remote URLs, because the names to keep
    // are derived from them.
    kept.prune(*release);

    std::vector<std::string> expected;
    for (const auto& url : {clip, variant, sound, thumbnail}) expected.push_back(kept_name(url));
    // Kept names do not follow the order of the URLs, so they are sorted to match the listing.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all_files(kept.files()), expected);
    EXPECT_TRUE(fs::exists(kept.canvas() / "beside.txt"));
    EXPECT_TRUE(fs::exists(kept.release_path()));
    EXPECT_TRUE(fs::exists(kept.root() / "other-canvas" / "files" / old_file));
    EXPECT_TRUE(fs::exists(data.path() / "settings.json"));
}

TEST_F(KeptReleases, StartLoadsACompleteKeptReleaseAfterPruning) {
    ASSERT_TRUE(kept.keep_release(delivery, "r1", 5));
    write_file(kept.files() / "feedfacefeedface.part", "left over");
    const auto started = start_from_store(kept);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->release_id, "r1");
    EXPECT_EQ(started->number, 5u);
    EXPECT_NE(started->delivery.find(path_text(clip)), std::string::npos);
    // The variant is checked and not the clip, because the clip's URL also stands outside the
    // graph, where it is left unchanged.
    EXPECT_EQ(started->delivery.find(variant), std::string::npos);
    EXPECT_TRUE(part_files().empty());
}

TEST_F(KeptReleases, StartRemovesAnInterruptedWriteOfTheReleaseFile) {
    ASSERT_TRUE(kept.keep_release(delivery, "r1", 5));
    write_file(kept.canvas() / "0123456789abcdef.part", R"({"delivery":{"half)");
    // Only 16 hex digits before ".part" mark a file as the store's own; any other name in the
    // canvas folder is left alone.
    write_file(kept.canvas() / "notes.part", "not a name the store gives");
    ASSERT_TRUE(start_from_store(kept));
    EXPECT_FALSE(fs::exists(kept.canvas() / "0123456789abcdef.part"));
    EXPECT_TRUE(fs::exists(kept.canvas() / "notes.part"));

    // Also when there is no release to start from.
    fs::remove(kept.release_path());
    // With the release file gone the start gives nothing, but the clean-up must have run before it
    // gave up.
    write_file(kept.canvas() / "fedcba9876543210.part", "{");
    EXPECT_FALSE(start_from_store(kept));
    EXPECT_FALSE(fs::exists(kept.canvas() / "fedcba9876543210.part"));
}

TEST_F(KeptReleases, StartLoadsNothingWhenAFileIsMissingOrTheReleaseIsBad) {
    EXPECT_FALSE(start_from_store(kept)) << "nothing kept";
    ASSERT_TRUE(kept.keep_release(delivery, "r1", 5));
    // One missing file out of four is enough to refuse the start; a release is loaded complete or
    // not at all.
    fs::remove(kept.kept_path(sound));
    EXPECT_FALSE(start_from_store(kept));

    // Keeping again brings the one file back, and the start works again.
    ASSERT_TRUE(kept.keep_release(delivery, "r1", 5));
    // Only the missing sound is fetched a second time; the clip stays at one request.
    EXPECT_EQ(server.count("/any/m/sound.MP3"), 2);
    EXPECT_EQ(server.count("/any/m/clip.mp4"), 1);
    EXPECT_TRUE(start_from_store(kept));

    // A negative number makes the whole release file unreadable to read_release, though all four
    // media files are present.
    write_file(kept.release_path(), R"({"delivery":{},"number":-5,"release_id":"r1"})");
    EXPECT_FALSE(start_from_store(kept));
    // Without a readable release nothing says which files are needed, so pruning would empty the
    // store and force every file to be fetched again.
    EXPECT_EQ(all_files(kept.files()).size(), 4u) << "no release, nothing pruned";
}

}  // namespace
