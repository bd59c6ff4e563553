/*
 * Checks that write_atomically either puts the whole new content in place or leaves things as they
 * were. The content goes through a temporary ".part" file beside the target, so most tests end by
 * listing the folder, where a leftover would show up.
 */
#include "core/atomic_write.h"

#include <gtest/gtest.h>

#include <set>

#include "core/read_file.h"
#include "test_folder.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
    auto text = torva::read_file_text(path);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(text) << text.error();
    return text ? std::move(text).value() : std::string();
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicWrite, TemporaryNamesAreSixteenHexDigitsAndDiffer) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string name = torva::temporary_name();
        // ASSERT, because substr(16) below throws on a name shorter than that. The 21 characters
        // are 16 digits and the 5 of ".part".
        ASSERT_EQ(name.size(), 21u) << name;
        EXPECT_EQ(name.substr(16), ".part");
        // The first character that is no lower case hex digit is the dot at index 16, so the
        // sixteen before it all are.
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 16u) << name;
        seen.insert(name);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(AtomicWrite, CreatesThenReplacesAndLeavesNoTemporaryFile) {
    TestFolder folder;
    const fs::path target = folder.path() / "release.json";
    ASSERT_TRUE(torva::write_atomically(target, "first"));
    EXPECT_EQ(read_all(target), "first");
    // The length is given because the text holds a zero byte; without it the string would end
    // after "a". The "\r\n" would show a write in text mode.
    const std::string binary("a\0b\r\n\xff", 6);
    ASSERT_TRUE(torva::write_atomically(target, binary));
    EXPECT_EQ(read_all(target), binary);
    ASSERT_TRUE(torva::write_atomically(target, ""));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"release.json"});
}

TEST(AtomicWrite, MissingFolderFailsAndCreatesNothing) {
    TestFolder folder;
    const auto result = torva::write_atomically(folder.path() / "absent" / "file.txt", "x");
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().empty());
    EXPECT_TRUE(names_in(folder.path()).empty());
}

TEST(AtomicWrite, FailedRenameRemovesTheTemporaryFileAndKeepsTheTarget) {
    // A folder with content stands where the file should go: every rename
    // fails, through all the retries.
    TestFolder folder;
    const fs::path target = folder.path() / "settings.json";
    fs::create_directories(target / "inside");
    const auto result = torva::write_atomically(target, "new");
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().empty());
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"settings.json"});
    EXPECT_TRUE(fs::is_directory(target / "inside"));
}

TEST(AtomicWrite, TargetWithoutFolderGoesBesideTheWorkingFolder) {
    TestFolder folder;
    // The working folder belongs to the whole process. It is put back before the first ASSERT,
    // which could otherwise leave the test early and later tests in the wrong folder.
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    const auto result = torva::write_atomically("plain.txt", "here");
    fs::current_path(before);
    ASSERT_TRUE(result);
    EXPECT_EQ(read_all(folder.path() / "plain.txt"), "here");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"plain.txt"});
}

}  // namespace
