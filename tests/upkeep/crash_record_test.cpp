// "crash.json": its exact text, what reads back as a record and what does
// not, and the location text of a fatal error.
#include <gtest/gtest.h>

#include <fstream>

#include "../core/test_folder.h"
#include "upkeep/crash_record.h"

namespace torva::upkeep {
namespace {

// The record most cases build on; the values follow the order of the JSON members, from kind to
// reported. The refusal cases patch its formatted text by searching for pieces such as "stuck",
// "main", 1798613560 and the single `true`, so changing a value here, or making `reported` true as
// well, upsets those replacements.
const Crash kStuck{"stuck", "messages", "main", "no turn for 47 s", 1798613560, 2, true, false};

TEST(CrashRecord, TextHasItsMembersInOrderWithTwoSpaces) {
    EXPECT_EQ(format_crash(kStuck),
              "{\n"
              "  \"kind\": \"stuck\",\n"
              "  \"at\": \"messages\",\n"
              "  \"thread\": \"main\",\n"
              "  \"message\": \"no turn for 47 s\",\n"
              "  \"unix\": 1798613560,\n"
              "  \"inARow\": 2,\n"
              "  \"restarted\": true,\n"
              "  \"reported\": false\n"
              "}");
    // Quotes in `at` and a line break in `message` have to be escaped to survive the round trip.
    // The empty thread, the zero time and the flags swapped against kStuck show that such values
    // are kept and not taken for missing members.
    const Crash quoted{"panic", "src/a \"b\".cpp:1:2", "", "line\nbreak", 0, 1, false, true};
    EXPECT_EQ(parse_crash(format_crash(quoted)), quoted);
    EXPECT_EQ(parse_crash(format_crash(kStuck)), kStuck);
}

TEST(CrashRecord, AnythingButAllEightMembersIsNoRecord) {
    const std::string good = format_crash(kStuck);
    // Cuts from the member's indent through its newline. The trailing comma goes with the line, so
    // the rest is still well-formed JSON and the refusal is due to the missing member. The last
    // line has no comma of its own, which is why "reported" is taken out through `with`, together
    // with the comma before it.
    const auto without = [&](std::string_view member) {
        std::string text = good;
        const auto at = text.find("  \"" + std::string(member) + "\"");
        return text.erase(at, text.find('\n', at) + 1 - at);
    };
    // Replaces the first occurrence. `from` has to occur in the text, since replace throws
    // std::out_of_range for a position of npos.
    const auto with = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        return text.replace(text.find(from), from.size(), to);
    };
    // The numbers sit just past the limits: 18446744073709551616 is 2^64 and 4294967296 is 2^32,
    // one more than 64 and 32 unsigned bits can hold.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"binary", std::string("\x00\xff\xfe{", 4)},
        {"array", "[" + good + "]"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"no kind", without("kind")},
        {"no reported", with(",\n  \"reported\": false", "")},
        {"no unix", without("unix")},
        {"no inARow", without("inARow")},
        {"kind a number", with("\"stuck\"", "3")},
        {"thread null", with("\"main\"", "null")},
        {"unix negative", with("1798613560", "-1")},
        {"unix a fraction", with("1798613560", "1798613560.5")},
        {"unix over 64 bits", with("1798613560", "18446744073709551616")},
        {"inARow over 32 bits", with("\"inARow\": 2", "\"inARow\": 4294967296")},
        {"restarted a string", with("true", "\"true\"")},
    };
    for (const auto& [name, text] : cases) EXPECT_FALSE(parse_crash(text).has_value()) << name;
    // The largest 32-bit value still passes, so the case one above it is refused for its range and
    // not merely for being large.
    EXPECT_EQ(parse_crash(with("\"inARow\": 2", "\"inARow\": 4294967295"))->in_a_row, 4294967295u);
    // Members the program does not write are ignored.
    EXPECT_EQ(parse_crash(with("{\n", "{\"extra\": [1],\n")), kStuck);
}

TEST(CrashRecord, FilesWrittenAtomicallyAndReadBack) {
    TestFolder folder;
    const auto path = folder.path() / "crash.json";
    EXPECT_FALSE(read_crash(path).has_value());
    ASSERT_TRUE(write_crash(path, kStuck).ok());
    EXPECT_EQ(read_crash(path), kStuck);
    // Counts the folder's entries: crash.json alone may remain once the write has returned.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";

    // A huge file is not even read.
    {
        // A valid record followed by 102400 spaces. Trailing spaces are legal in JSON, so it is
        // the size that gets this file refused.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << format_crash(kStuck) << std::string(100 * 1024, ' ');
    }
    EXPECT_FALSE(read_crash(path).has_value());
    EXPECT_FALSE(read_crash(folder.path()).has_value()) << "a folder";
}

TEST(CrashRecord, LocationTextStartsAtTheLastSrcFolder) {
    // The text begins at the last folder named src, keeps a windows folder standing directly
    // before it, and turns backslashes into slashes. With windows/b/src the windows folder is not
    // adjacent and is dropped. A final component named src is a file and not a folder, so that
    // path stays whole, as do paths without such a folder.
    const std::vector<std::tuple<std::string, std::string>> cases = {
        {"/work/torva/src/win/crash_hooks.cpp", "src/win/crash_hooks.cpp:12:5"},
        {"C:\\build\\src\\x\\src\\core\\log.cpp", "src/core/log.cpp:12:5"},
        {"/home/a/windows/src/player/slot.cpp", "windows/src/player/slot.cpp:12:5"},
        {"/home/a/windows/b/src/player/slot.cpp", "src/player/slot.cpp:12:5"},
        {"C:/mixed\\windows/src\\kept.cpp", "windows/src/kept.cpp:12:5"},
        {"/usr/include/c++/12/bits/src", "/usr/include/c++/12/bits/src:12:5"},
        {"relative/file.cpp", "relative/file.cpp:12:5"},
        {"src.cpp", "src.cpp:12:5"},
    };
    for (const auto& [file, text] : cases) EXPECT_EQ(source_location_text(file, 12, 5), text) << file;
    // A src folder at the very start, with no separator before it, is found too, and column 0 is
    // printed like any other number.
    EXPECT_EQ(source_location_text("src/a.cpp", 7, 0), "src/a.cpp:7:0");
}

TEST(CrashRecord, FaultLocationText) {
    // With a module path, its file name and the offset in the module are shown and the absolute
    // address is left out. The code is padded to eight hex digits, so 0x1d becomes 0x0000001d.
    EXPECT_EQ(fault_location_text("C:\\torva\\character-app.exe", 0x1a2b, 0x140001a2b, 0xC0000005),
              "character-app.exe+0x1a2b (0xc0000005)");
    // An offset of 0 is still an offset: the module name decides the form, and the address 7 does
    // not appear.
    EXPECT_EQ(fault_location_text("/x/ntdll.dll", 0, 7, 0x80000003), "ntdll.dll+0x0 (0x80000003)");
    EXPECT_EQ(fault_location_text("", 0, 0xDEADBEEF0, 0x1d), "0xdeadbeef0 (0x0000001d)");
}

}  // namespace
}  // namespace torva::upkeep
