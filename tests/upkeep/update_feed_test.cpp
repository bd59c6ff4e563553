// The update feed: both shapes, the choice of update, and every refusal
// with its message.
#include <gtest/gtest.h>

#include "upkeep/update_feed.h"

namespace torva::upkeep {
namespace {

// Checks how feed text is read, whether its version is newer, and which formats can be installed,
// all without a network. platform_feed() and package() build the text that read_feed parses, and
// the tests compare fields or exact messages. Some messages carry a column, so the fixed text in
// platform_feed() cannot change without moving the expected numbers.
constexpr const char* kSig = "c2lnbmF0dXJl";  // base64 of "signature"

// The package argument is raw JSON, which lets a case pass null or a bare string in its place.
// With a five-character version it begins at column 187. In the duplicate url case the second key
// starts 23 characters later, hence column 210.
std::string platform_feed(std::string_view version, std::string_view package) {
    return R"({"version": ")" + std::string(version) +
           R"(", "notes": "Fixes", "pub_date": "2024-05-01T12:00:00Z", "platforms": {"linux-x86_64": {"url": "https://x/l", "signature": "", "format": "appimage"}, "windows-x86_64": )" +
           std::string(package) + "}}";
}

std::string package(std::string_view url, std::string_view sig, std::string_view format) {
    return R"({"url": ")" + std::string(url) + R"(", "signature": ")" + std::string(sig) + R"(", "format": ")" +
           std::string(format) + R"("})";
}

TEST(UpdateFeed, ReadsPlatformsAndTopLevel) {
    auto a = read_feed(platform_feed("1.2.0", package("https://h/n.exe", kSig, "nsis")));
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->version, "1.2.0");
    EXPECT_EQ(a->notes, "Fixes");
    EXPECT_EQ(a->pub_date, "2024-05-01T12:00:00Z");
    EXPECT_EQ(a->url, "https://h/n.exe");
    EXPECT_EQ(a->signature, kSig);
    EXPECT_EQ(a->format, "nsis");

    // The second shape has url, signature and format at the top level and no platforms. Missing
    // notes read as empty text and are not an error.
    auto b = read_feed(R"({"version": "2.0.0-rc.1", "url": "http://127.0.0.1:9/p.msi", "signature": ")" +
                       std::string(kSig) + R"(", "format": "wix"})");
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(b->url, "http://127.0.0.1:9/p.msi");
    EXPECT_EQ(b->format, "wix");
    EXPECT_EQ(b->notes, "");
}

TEST(UpdateFeed, ChoosesOnlyANewerVersion) {
    auto entry = read_feed(platform_feed("0.2.0", package("https://h/n.exe", kSig, "nsis")));
    ASSERT_TRUE(entry);
    // The star takes the answer out of the result, so the check is on newer or not, rather than on
    // whether the call succeeded.
    EXPECT_TRUE(*choose_update(*entry, "0.1.3+4"));
    EXPECT_FALSE(*choose_update(*entry, "0.2.0+4"));
    // The minor number decides before the prerelease is looked at, so 0.3.0-alpha still ranks
    // above 0.2.0.
    EXPECT_FALSE(*choose_update(*entry, "0.3.0-alpha+1"));
    // Changed after reading, so the refusal has to come from choose_update itself.
    entry->version = "0.2";
    EXPECT_EQ(choose_update(*entry, "0.1.3+4").error(), "the feed's version is not a semantic version: \"0.2\"");
}

TEST(UpdateFeed, Refusals) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // The notes alone fill max_feed_bytes, so the JSON around them takes the text over the limit.
    const std::string big = R"({"version": "1.0.0", "notes": ")" + std::string(max_feed_bytes, 'n') + "\"}";
    // Columns count from 1 and, for a wrong type or a duplicate, point at the start of the
    // offending token. In {"version": 2} the digit is the 13th character. In the duplicate version
    // case the second key's opening quote is the 22nd.
    const Case cases[] = {
        {"not JSON", "{", "the feed is not JSON: EOF while parsing an object at line 1 column 1"},
        {"not an object", "[]", "the feed: invalid type: sequence, expected a map"},
        {"too large", big, "the feed is larger than 262144 bytes"},
        {"no version", R"({"url": "https://h/p"})", "the feed has no `version`"},
        {"version not a string", R"({"version": 2})", "`version`: invalid type: integer `2`, expected a string at line 1 column 13"},
        {"duplicate version", R"({"version": "1.0.0", "version": "9.0.0"})",
         "duplicate field `version` in the feed at line 1 column 22"},
        {"bad pub_date", R"({"version": "1.0.0", "pub_date": "yesterday"})",
         "`pub_date` is not an RFC 3339 date: \"yesterday\""},
        {"platforms not a map", R"({"version": "1.0.0", "platforms": []})",
         "`platforms`: invalid type: sequence, expected a map at line 1 column 35"},
        {"no package for windows", platform_feed("1.0.0", "null").replace(platform_feed("1.0.0", "null").find("windows"), 7, "macos"),
         "the feed has no package for windows-x86_64"},
        {"package not a map", platform_feed("1.0.0", "\"x\""), "`platforms.windows-x86_64`: invalid type: string \"x\", expected a map at line 1 column 187"},
        {"no url", platform_feed("1.0.0", R"({"signature": "", "format": "nsis"})"), "the feed has no `url`"},
        {"no signature", platform_feed("1.0.0", R"({"url": "https://h/p", "format": "nsis"})"), "the feed has no `signature`"},
        {"no format", platform_feed("1.0.0", R"({"url": "https://h/p", "signature": ""})"), "the feed has no `format`"},
        {"file URL", platform_feed("1.0.0", package("file:///C:/evil.exe", kSig, "nsis")),
         "the package URL is not http(s): \"file:///C:/evil.exe\""},
        {"URL with a space", platform_feed("1.0.0", package("https://h/a b", kSig, "nsis")),
         "the package URL is not http(s): \"https://h/a b\""},
        {"bare scheme", platform_feed("1.0.0", package("https://", kSig, "nsis")),
         "the package URL is not http(s): \"https://\""},
        {"unknown format", platform_feed("1.0.0", package("https://h/p", kSig, "zip")), "unknown package format \"zip\""},
        {"signature not base64", platform_feed("1.0.0", package("https://h/p", "not base64!", "nsis")),
         "the package signature is not base64"},
        {"duplicate url", platform_feed("1.0.0", R"({"url": "https://h/p", "url": "https://e/p", "signature": "", "format": "nsis"})"),
         "duplicate field `url` in the feed's `platforms.windows-x86_64` at line 1 column 210"},
    };
    for (const Case& c : cases) {
        auto r = read_feed(c.text);
        // Stops at the first text that is accepted, since a successful result has no error to read
        // below.
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), c.message) << c.name;
    }
}

TEST(UpdateFeed, InstallableFormats) {
    EXPECT_TRUE(installable_format("nsis"));
    EXPECT_TRUE(installable_format("wix"));
    EXPECT_FALSE(installable_format("app"));
    EXPECT_FALSE(installable_format("appimage"));
}

}  // namespace
}  // namespace torva::upkeep
