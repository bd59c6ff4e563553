/*
 * Checks when two delivery texts count as the same release: equal release ids and equal
 * runtimeGraphs, with media references treated as interchangeable. Each row of the table builds
 * two texts, mostly through delivery(), and compares them in both directions. The last test covers
 * the members outside the graph, which do not count apart from the id.
 */
#include "content/same_release.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using torva::content::same_release;

// A delivery with one edge whose clip reference and release id vary.
std::string delivery(const std::string& clip, const std::string& release = R"({"id": "r1"})",
                     const std::string& extra = "") {
    // All three arguments go in as raw JSON text. `clip` must already be escaped, `release` is a
    // whole object, and `extra` lands inside the edge after "duration", so it has to begin with a
    // comma.
    return R"({"release": )" + release + R"(, "runtimeGraph": {"initialNode": "idle", "edges": [{"id": "e", "videos": {"av1": ")" +
           clip + R"("}, "duration": 1.5)" + extra + "}]}}";
}

const std::string kept_unix = "/home/u/.local/ai.torva.nork/TorvaPlayer/0123456789abcdef/files/"
                              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855.mp4";
// The backslashes are doubled because this raw string is pasted into JSON, where each pair is read
// as one. The capitals show that the hex digits of a kept name may have either case.
const std::string kept_windows = R"(C:\\Users\\u\\AppData\\Local\\ai.torva.nork\\TorvaPlayer\\0123456789abcdef\\files\\)"
                                 "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855.mp4";

struct Case {
    const char* what;
    std::string a;
    std::string b;
    bool same;
};

TEST(SameRelease, MediaReferencesAreSetAsideAndNothingElse) {
    // A reference equals any other reference, even an empty one or one of another kind. A string
    // that is not a reference, such as "idle.mp4", is compared as ordinary text. The "a" used as a
    // clip in later rows is such a string, equal on both sides, so the other difference decides.
    // Identical texts are not enough: "[]" against "[]" is false because there is no runtimeGraph
    // object to compare.
    const Case cases[] = {
        {"fresh signature parameters", delivery("https://cdn.example/v/idle.mp4?sig=1"),
         delivery("https://cdn.example/v/idle.mp4?sig=2"), true},
        {"another host and scheme case", delivery("HTTPS://a.example/x.mp4"), delivery("http://b.example/y.mp4"), true},
        {"a kept file and its URL", delivery(kept_unix), delivery("https://cdn.example/v/idle.mp4"), true},
        {"a kept Windows path", delivery(kept_windows), delivery("blob:abc"), true},
        {"data and file URLs", delivery("data:video/mp4;base64,AAAA"), delivery("file:///tmp/x.mp4"), true},
        {"an empty reference equals a URL", delivery(""), delivery("https://cdn.example/v/idle.mp4"), true},
        {"a relative path is not a reference", delivery("idle.mp4"), delivery("https://cdn.example/v/idle.mp4"), false},
        {"a path outside a files folder", delivery("/tmp/cache/e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855.mp4"),
         delivery("https://cdn.example/idle.mp4"), false},
        {"a name that is not 64 hex digits", delivery("/x/files/e3b0c442.mp4"), delivery("https://cdn.example/idle.mp4"), false},
        {"a kept name without extension", delivery("/x/files/e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855."),
         delivery("https://cdn.example/idle.mp4"), false},
        {"numbers by value", delivery("a", R"({"id": 7})"), delivery("a", R"({"id": 7.0})"), true},
        {"a changed release id", delivery("a", R"({"id": "r1"})"), delivery("a", R"({"id": "r2"})"), false},
        {"a missing id equals null", delivery("a", R"({})"), delivery("a", R"({"id": null})"), true},
        {"a missing id is not a string id", delivery("a", R"({})"), delivery("a", R"({"id": ""})"), false},
        {"a changed value", delivery("a", R"({"id": "r1"})", R"(, "w": 1)"),
         delivery("a", R"({"id": "r1"})", R"(, "w": 2)"), false},
        {"a member more", delivery("a"), delivery("a", R"({"id": "r1"})", R"(, "isLoop": true)"), false},
        {"graph numbers by value", delivery("a", R"({"id": "r1"})", R"(, "w": 1)"),
         delivery("a", R"({"id": "r1"})", R"(, "w": 1.0)"), true},
        {"not JSON", "{", delivery("a"), false},
        {"a top-level array", "[]", "[]", false},
        {"no runtimeGraph", R"({"release": {"id": 1}})", R"({"release": {"id": 1}})", false},
        {"a runtimeGraph that is no object", R"({"runtimeGraph": []})", R"({"runtimeGraph": []})", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_release(c.a, c.b), c.same) << c.what;
        // The order of the arguments must not matter, although many rows put the odd value on one
        // side only.
        EXPECT_EQ(same_release(c.b, c.a), c.same) << c.what << " (swapped)";
    }
}

TEST(SameRelease, OutsideTheGraphOnlyTheReleaseIdCounts) {
    // "n" and "autoPlay" differ and are ignored. An empty runtimeGraph is still an object, so the
    // comparison can succeed.
    EXPECT_TRUE(same_release(R"({"release": {"id": "r", "n": 1}, "autoPlay": true, "runtimeGraph": {}})",
                             R"({"release": {"id": "r", "n": 2}, "autoPlay": false, "runtimeGraph": {}})"));
}

}  // namespace
