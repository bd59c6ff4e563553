// One update check against a real HTTP server on loopback: feed, download
// and signature, and every way it is refused.
#include <gtest/gtest.h>

#include "minisign_tool.h"
#include "test_server.h"
#include "upkeep/update_check.h"

namespace torva::upkeep {
namespace {

// Runs whole update checks with packages signed by a local tool and served over HTTP from that
// tool's folder. A test writes and signs a package, publishes a feed that names it, then calls
// check_for_update with config() and stem. The results are read from the outcome, the server's
// request counts and the file left beside stem. The feed has to be in place before the check,
// which fetches it anew.
class UpdateCheck : public ::testing::Test {
protected:
    // Declared first because key, server and stem are initialised from it in declaration order. It
    // is also destroyed after the server that was given its folder.
    MinisignTool tool;
    std::string key = tool.make_key("release");
    TestServer server{tool.folder()};
    // Has no extension; the check adds the one for the package format, which is .exe for nsis.
    std::filesystem::path stem = tool.folder() / "out" / "nork-update";
    content::HttpClient http;

    void SetUp() override { std::filesystem::create_directories(stem.parent_path()); }

    UpdateConfig config(const std::string& feed_path = "/files/latest.json") {
        UpdateConfig c;
        c.on = true;
        c.feed_url = server.url(feed_path);
        c.current_version = "0.1.3+4";
        c.public_key = key;
        return c;
    }

    // The feed announces `version` with the package at `path` and `sig`.
    void publish(const std::string& version, const std::string& path, const std::string& sig,
                 const std::string& format = "nsis") {
        // The values go into the JSON unescaped, so none may hold a quote or a backslash.
        tool.write("latest.json", R"({"version": ")" + version + R"(", "platforms": {"windows-x86_64": {"url": ")" +
                                      server.url(path) + R"(", "signature": ")" + sig + R"(", "format": ")" + format +
                                      R"("}}})");
    }

    std::filesystem::path package() const { return stem.string() + ".exe"; }
};

TEST_F(UpdateCheck, DownloadsAndVerifiesANewerPackage) {
    const auto pkg = tool.write("setup.exe", std::string(200000, 'P'));
    publish("0.2.0", "/files/setup.exe", tool.sign("release", pkg, false));
    auto outcome = check_for_update(http, config(), stem);
    ASSERT_TRUE(outcome) << outcome.error();
    ASSERT_TRUE(outcome->update);
    EXPECT_EQ(outcome->update->version, "0.2.0");
    EXPECT_EQ(outcome->update->format, "nsis");
    EXPECT_EQ(outcome->update->package, package());
    EXPECT_EQ(MinisignTool::read(package()), MinisignTool::read(pkg));
}

TEST_F(UpdateCheck, RefusalsStartNothingAndKeepNothing) {
    const auto pkg = tool.write("setup.exe", "the real installer");
    const std::string good = tool.sign("release", pkg, false);
    tool.make_key("stranger");
    // Signs the same package with a key that config() does not carry, which tells a wrong key
    // apart from changed contents.
    const std::string strangers = tool.sign("stranger", pkg, true);
    tool.write("tampered.exe", "the real installer, changed");
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::string feed_path;
        std::string message;  // empty: no update, and no error
        // Requests expected for the package: 1 when the refusal follows the request for it, 0 when
        // the feed alone settles the matter.
        int downloads;
    };
    // The cases share one folder, and latest.json stays there from case to case. The two with an
    // empty setup are unaffected, because their feed_path points elsewhere.
    const std::vector<Case> cases = {
        {"tampered package", [&] { publish("0.2.0", "/files/tampered.exe", good); }, "/files/latest.json",
         "the package is refused: the signature does not match the file", 1},
        {"another key", [&] { publish("0.2.0", "/files/setup.exe", strangers); }, "/files/latest.json",
         "the package is refused: the signature was made with another key", 1},
        {"not newer", [&] { publish("0.1.3", "/files/setup.exe", good); }, "/files/latest.json", "", 0},
        {"package missing", [&] { publish("0.2.0", "/status/404/setup.exe", good); }, "/files/latest.json",
         "Download request failed with status: 404", 1},
        {"feed missing", [] {}, "/status/500/latest.json", "Feed request failed with status: 500", 0},
        {"feed too large", [] {}, "/big/300000/latest.json", "the feed cannot be read: ", 0},
        {"feed not a feed", [&] { tool.write("latest.json", "<html>"); }, "/files/latest.json",
         "the feed is not JSON: expected value at line 1 column 1", 0},
        {"package for another system", [&] { publish("0.2.0", "/files/setup.exe", good, "appimage"); },
         "/files/latest.json", "a package of format \"appimage\" cannot be installed on Windows", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's counts run on through the whole test, so only the difference belongs to
        // this case. All three package paths are summed because the cases differ in which one they
        // publish.
        const int before = server.count("/files/setup.exe") + server.count("/files/tampered.exe") +
                           server.count("/status/404/setup.exe");
        c.setup();
        auto outcome = check_for_update(http, config(c.feed_path), stem);
        if (c.message.empty()) {
            ASSERT_TRUE(outcome) << outcome.error();
            EXPECT_FALSE(outcome->update);
            EXPECT_EQ(outcome->feed_version, "0.1.3");
        } else {
            ASSERT_FALSE(outcome);
            // Only the start is compared, so the "feed cannot be read" case can leave out the
            // reason that follows the colon.
            EXPECT_EQ(outcome.error().substr(0, c.message.size()), c.message);
        }
        const int after = server.count("/files/setup.exe") + server.count("/files/tampered.exe") +
                          server.count("/status/404/setup.exe");
        EXPECT_EQ(after - before, c.downloads);
        // Holds after a completed download too: a package whose signature fails must not stay at
        // its final path.
        EXPECT_FALSE(std::filesystem::exists(package()));
    }
}

TEST_F(UpdateCheck, DownloadAsksForOctetStreamAndStopsAtItsLimit) {
    const auto file = tool.folder() / "head.txt";
    ASSERT_TRUE(download_package(http, server.url("/echo/setup.exe"), file));
    EXPECT_NE(MinisignTool::read(file).find("Accept: application/octet-stream"), std::string::npos);

    // The body is twice the limit of 1000000 bytes. The target is the file the first download
    // left, so the failure must also remove what was there before.
    const auto big = download_package(http, server.url("/bigchunked/2000000/x"), file, 1000000);
    EXPECT_FALSE(big);
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace torva::upkeep
