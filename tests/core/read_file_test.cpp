/*
 * Writes files with known bytes into a fresh TestFolder and reads each one back through both
 * torva::read_file_text and torva::read_file_bytes, so the two readers are held to the same
 * content and the same error text. The first test compares bytes. The second compares whole
 * messages, which join the step that failed, the path in UTF-8 and the system's reason.
 */
#include "core/read_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/text.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;

void write_raw(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

TEST(ReadFile, GivesEveryByteOfTextAndBinaryFiles) {
    TestFolder folder;
    std::string big(200'000, '\0');
    // The i / 251 term shifts the pattern so that it does not repeat every 256 bytes: byte 0 is 0,
    // but byte 256 is 1792 + 1, stored as 1. This lets a swapped or repeated block show up.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"binary", std::string("a\0b\r\n\xff\x1a", 7)},
        // Larger than one read, and not a multiple of it.
        {"big", big},
        {"n\xC3\xA4me \xE2\x9C\x93", "named in UTF-8"},
    };
    for (const auto& c : cases) {
        // The names are UTF-8 bytes; a path built straight from a char string would read them in
        // the platform's own narrow encoding.
        const fs::path path = folder.path() / torva::path_from_utf8(c.name);
        write_raw(path, c.bytes);
        const auto text = torva::read_file_text(path);
        ASSERT_TRUE(text) << c.name << ": " << text.error();
        EXPECT_EQ(*text, c.bytes) << c.name;
        const auto bytes = torva::read_file_bytes(path);
        ASSERT_TRUE(bytes) << c.name << ": " << bytes.error();
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.bytes) << c.name;
    }
}

TEST(ReadFile, FailuresNameThePathAndTheReason) {
    TestFolder folder;
    const std::string base = torva::path_to_utf8(folder.path());
    fs::create_directories(folder.path() / "a folder");
    const struct {
        fs::path path;
        std::string message;
    } cases[] = {
        {folder.path() / "missing.json", "cannot open " + base + "/missing.json: No such file or directory"},
        {folder.path() / "no" / "such", "cannot open " + base + "/no/such: No such file or directory"},
        // Opening a folder succeeds on POSIX; reading it does not.
        {folder.path() / "a folder", "cannot read " + base + "/a folder: Is a directory"},
    };
    for (const auto& c : cases) {
        const auto text = torva::read_file_text(c.path);
        ASSERT_FALSE(text) << c.path;
        EXPECT_EQ(text.error(), c.message);
        const auto bytes = torva::read_file_bytes(c.path);
        ASSERT_FALSE(bytes) << c.path;
        EXPECT_EQ(bytes.error(), c.message);
    }
}

}  // namespace
