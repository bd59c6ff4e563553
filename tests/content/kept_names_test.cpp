/*
 * Pins the functions that turn URLs into names, without a server or a disk. A file's name is the
 * SHA-256 of its decoded URL path plus an extension, and a canvas key is the start of the hash of
 * the delivery URL without its query. Files are found again by these names, so a change in any
 * result would orphan what is already on disk.
 */
#include "content/kept_names.h"

#include <gtest/gtest.h>

namespace {

using namespace torva::content;

// The other tests build their expected values with sha256_hex itself, so this one alone ties it to
// real SHA-256.
TEST(KeptNames, Sha256MatchesKnownDigests) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// One URL with the parts expected from it. The expected name is sha256_hex(decoded_path), a dot
// and the extension. The decoded path and the display name are std::string because one case holds
// a NUL, which would end a plain C string early.
struct NameCase {
    const char* url;
    std::string decoded_path;  // what is hashed
    const char* extension;
    std::string display;
};

TEST(KeptNames, NameIsTheHashOfTheDecodedPathAndTheExtension) {
    // The extension follows the last dot of the last segment and has 1 to 16 ASCII letters or
    // digits: "abcdefghijklmnop" has 16 and stays, one letter more gives "bin". In "#frag?x" the
    // fragment starts first, so its "?" opens no query. %E2%82 is one cut-off sequence and gives
    // one U+FFFD, while %ED%A0%80 gives three, since ED may not be followed by A0.
    const NameCase cases[] = {
        NameCase{"https://cdn.example.com/media/clip.mp4", "media/clip.mp4", "mp4", "clip.mp4"},
        NameCase{"https://cdn.example.com/media/clip.mp4?sig=1&exp=2#top", "media/clip.mp4", "mp4", "clip.mp4"},
        NameCase{"http://127.0.0.1:8080/media/clip.mp4#frag?x", "media/clip.mp4", "mp4", "clip.mp4"},
        // Upper case stays as it is.
        NameCase{"https://h/A/Clip.MP4", "A/Clip.MP4", "MP4", "Clip.MP4"},
        // The "bin" cases: no dot, a leading dot only, 17 characters, a
        // character that is no ASCII letter or digit, an empty extension.
        NameCase{"https://h/a/noext", "a/noext", "bin", "noext"},
        NameCase{"https://h/a/.hidden", "a/.hidden", "bin", ".hidden"},
        NameCase{"https://h/a/x.abcdefghijklmnopq", "a/x.abcdefghijklmnopq", "bin", "x.abcdefghijklmnopq"},
        NameCase{"https://h/a/x.abcdefghijklmnop", "a/x.abcdefghijklmnop", "abcdefghijklmnop", "x.abcdefghijklmnop"},
        NameCase{"https://h/a/x.mp-4", "a/x.mp-4", "bin", "x.mp-4"},
        NameCase{"https://h/a/x.", "a/x.", "bin", "x."},
        NameCase{"https://h/a/x.t%C3%A9st", "a/x.t\xC3\xA9st", "bin", "x.t\xC3\xA9st"},
        NameCase{"https://h/dir.d/file", "dir.d/file", "bin", "file"},
        NameCase{"https://h/a/", "a/", "bin", ""},
        // No path at all, or only a host.
        NameCase{"https://h", "", "bin", ""},
        NameCase{"https://h?x=1", "", "bin", ""},
        // A percent-escaped slash is decoded before hashing and splits the
        // segment; a "%" without two hex digits stays.
        NameCase{"https://h/a%2Fb.mp4", "a/b.mp4", "mp4", "b.mp4"},
        NameCase{"https://h/a%2fb%2E%6D%70%34", "a/b.mp4", "mp4", "b.mp4"},
        NameCase{"https://h/100%.mp4", "100%.mp4", "mp4", "100%.mp4"},
        NameCase{"https://h/a%zz%4.png", "a%zz%4.png", "png", "a%zz%4.png"},
        NameCase{"https://h/a%4", "a%4", "bin", "a%4"},
        // Invalid UTF-8 becomes U+FFFD, one per broken sequence.
        NameCase{"https://h/%FF%FEx.wav", "\xEF\xBF\xBD\xEF\xBF\xBDx.wav", "wav", "\xEF\xBF\xBD\xEF\xBF\xBDx.wav"},
        NameCase{"https://h/%E2%82x.wav", "\xEF\xBF\xBDx.wav", "wav", "\xEF\xBF\xBDx.wav"},
        NameCase{"https://h/%ED%A0%80.wav", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.wav", "wav",
                 "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.wav"},
        NameCase{"https://h/%F0%9F%98%80.png", "\xF0\x9F\x98\x80.png", "png", "\xF0\x9F\x98\x80.png"},
        // Hostile names hash like any other: "..", NUL, backslashes.
        NameCase{"https://h/../../etc/passwd", "../../etc/passwd", "bin", "passwd"},
        NameCase{"https://h/%2e%2e/%2E%2E/x.mp4", "../../x.mp4", "mp4", "x.mp4"},
        NameCase{"https://h/a%00b.mp4", std::string("a\0b.mp4", 7), "mp4", std::string("a\0b.mp4", 7)},
        NameCase{"https://h/..%5C..%5Cwin.ini", "..\\..\\win.ini", "ini", "..\\..\\win.ini"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(kept_name(c.url), sha256_hex(c.decoded_path) + "." + c.extension) << c.url;
        // Only "/" splits the decoded path, so backslashes stay in the display name. It is text
        // for messages and not a file name to open.
        EXPECT_EQ(display_name(c.url), c.display) << c.url;
    }
}

TEST(KeptNames, HostAndQueryNeverEnterTheName) {
    EXPECT_EQ(kept_name("https://cdn-a.example.com/m/clip.mp4?X-Sig=abc&X-Exp=1"),
              kept_name("http://other.example.org:8443/m/clip.mp4?X-Sig=def"));
    // Equal names alone would also come from a function that ignores the path, so two different
    // paths must differ.
    EXPECT_NE(kept_name("https://h/m/clip.mp4"), kept_name("https://h/m/clip2.mp4"));
}

TEST(KeptNames, RemoteUrlsAreHttpAndHttpsInAnyCase) {
    EXPECT_TRUE(is_remote_url("https://h/x"));
    EXPECT_TRUE(is_remote_url("HTTP://h/x"));
    // Only the prefix is judged: a scheme with nothing behind it still counts as remote.
    EXPECT_TRUE(is_remote_url("HtTpS://"));
    EXPECT_FALSE(is_remote_url("file:///tmp/x"));
    EXPECT_FALSE(is_remote_url("ftp://h/x"));
    EXPECT_FALSE(is_remote_url("https:/h/x"));
    // The scheme has to stand at the very start, so a local path that merely contains one stays
    // local.
    EXPECT_FALSE(is_remote_url("/tmp/https://x"));
    EXPECT_FALSE(is_remote_url(""));
}

TEST(KeptNames, CanvasKeyCutsTheQueryButKeepsTheFragment) {
    const std::string base = "https://api.example.com/v1/canvases/c1/delivery";
    // The key is the first 16 of the 64 hex digits.
    EXPECT_EQ(canvas_key(base), sha256_hex(base).substr(0, 16));
    EXPECT_EQ(canvas_key(base + "?target=windows&formats=av1"), canvas_key(base));
    // The query ends at the "#": "?a=1" is cut out and "#frag" is joined to the base again before
    // hashing.
    EXPECT_EQ(canvas_key(base + "?a=1#frag"), sha256_hex(base + "#frag").substr(0, 16));
    EXPECT_NE(canvas_key("https://api.example.com/v1/canvases/c2/delivery"), canvas_key(base));
    EXPECT_EQ(canvas_key(base).size(), 16u);
}

}  // namespace
