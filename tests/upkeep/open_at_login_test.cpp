// Open at login against the in-memory registry: the start-up default and
// repair, the approval value, the menu item, and a failing registry.
#include <gtest/gtest.h>

#include "upkeep/open_at_login.h"

namespace torva::upkeep {
namespace {

constexpr const char* kName = "Nork";
constexpr const char* kExe = "C:\\Users\\u\\AppData\\Local\\Programs\\Nork\\character-app.exe";
// The registered value is the path in double quotes, and the tests compare it exactly.
constexpr const char* kQuoted = "\"C:\\Users\\u\\AppData\\Local\\Programs\\Nork\\character-app.exe\"";

// One start of the program: the state before, the state expected after, and the lines logged.
// `approval_kept` matters only where `approval_before` is set.
struct StartCase {
    const char* name;
    bool defaulted;
    std::optional<std::string> run_before;
    std::optional<std::string> approval_before;
    std::optional<std::string> run_after;
    bool approval_kept;
    std::vector<std::string> lines;
};

TEST(OpenAtLogin, StartUpDefaultAndRepair) {
    // The length is given because the literal contains zero bytes; without it the string would end
    // after the first byte.
    const std::string disabled("\x03\x00\x00\x00", 4);
    // As long as the default has not been applied, the entry is switched on and a disabling
    // approval is removed. Afterwards a missing value is respected as the user's choice, and a
    // wrong path is rewritten while the approval stays, so an entry the user disabled remains
    // disabled. The comparison is exact, so a difference in letter case alone also leads to a
    // rewrite.
    const StartCase cases[] = {
        {"first start turns it on", false, std::nullopt, std::nullopt, kQuoted, false,
         {"[app] open at login turned on"}},
        {"first start enables a disabled entry", false, "\"C:\\old\\nork.exe\"", disabled, kQuoted, false,
         {"[app] open at login turned on"}},
        {"a deleted value stays deleted", true, std::nullopt, std::nullopt, std::nullopt, false, {}},
        {"a value pointing elsewhere is rewritten", true, "\"C:\\old\\nork.exe\"", disabled, kQuoted, true,
         {"[app] open at login repaired"}},
        {"a value differing in letter case is rewritten", true,
         "\"c:\\users\\u\\appdata\\local\\programs\\nork\\character-app.exe\"", std::nullopt, kQuoted, false,
         {"[app] open at login repaired"}},
        {"the right value is left alone", true, kQuoted, disabled, kQuoted, true, {}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryRunRegistry registry;
        if (c.run_before) registry.run[kName] = *c.run_before;
        if (c.approval_before) registry.approval[kName] = *c.approval_before;
        Settings settings;
        settings.open_at_login_defaulted = c.defaulted;
        std::vector<std::string> lines;
        apply_open_at_login_default(registry, settings, kName, kExe, lines);
        EXPECT_TRUE(settings.open_at_login_defaulted);
        EXPECT_EQ(run_entry(registry, kName), c.run_after);
        // Compares presence: the approval may exist afterwards only if it was there before and the
        // case expects it to be kept.
        EXPECT_EQ(registry.approval.count(kName) == 1, c.approval_before && c.approval_kept);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(OpenAtLogin, ApprovalValueDecidesTheCheck) {
    struct Case {
        std::optional<std::string> approval;
        bool on;
    };
    // A missing or empty approval counts as on. Otherwise the first byte decides: 0x02 is on,
    // while 0x03, 0x01 and 0xff are off. The one-byte values show that the bytes after it are not
    // needed.
    const Case cases[] = {
        {std::nullopt, true},
        {std::string(), true},
        {std::string("\x02\x00\x00\x00", 4), true},
        {std::string("\x03\x00\x00\x00", 4), false},
        {std::string("\x01", 1), false},
        {std::string("\xff", 1), false},
    };
    for (const Case& c : cases) {
        MemoryRunRegistry registry;
        registry.run[kName] = kQuoted;
        if (c.approval) registry.approval[kName] = *c.approval;
        // 99 marks the case without an approval value in the failure text; otherwise its size is
        // printed.
        EXPECT_EQ(is_open_at_login(registry, kName), c.on) << (c.approval ? c.approval->size() : 99);
    }
    // Without a run value the answer is off, even though no approval disables it.
    MemoryRunRegistry empty;
    EXPECT_FALSE(is_open_at_login(empty, kName));
}

TEST(OpenAtLogin, MenuItemWithApprovalByteThree) {
    MemoryRunRegistry registry;
    registry.run[kName] = "\"C:\\old\\nork.exe\"";
    registry.approval[kName] = std::string("\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
    std::vector<std::string> lines;
    ASSERT_FALSE(is_open_at_login(registry, kName));  // shown unchecked

    // The toggle goes by the state shown and not by the mere presence of a run value. This entry
    // exists but is disabled, so the first call turns it on, replaces the old path and clears the
    // approval; the second removes the run value.
    EXPECT_TRUE(toggle_open_at_login(registry, kName, kExe, lines));
    EXPECT_EQ(registry.run.at(kName), kQuoted);
    EXPECT_EQ(registry.approval.count(kName), 0u);

    EXPECT_FALSE(toggle_open_at_login(registry, kName, kExe, lines));
    EXPECT_EQ(registry.run.count(kName), 0u);
    // Successful toggles log nothing, unlike the default applied at start.
    EXPECT_TRUE(lines.empty());
}

TEST(OpenAtLogin, FailedWriteIsLoggedAndReadBack) {
    MemoryRunRegistry registry;
    // Makes writes to the in-memory registry fail with code 5. The toggle then returns the state
    // read back, which is still off, and not the one it was asked for.
    registry.write_error = 5;
    registry.approval[kName] = std::string("\x03", 1);
    std::vector<std::string> lines;
    EXPECT_FALSE(toggle_open_at_login(registry, kName, kExe, lines));
    EXPECT_EQ(lines, std::vector<std::string>{"[app] open at login: 5"});

    Settings settings;
    lines.clear();
    apply_open_at_login_default(registry, settings, kName, kExe, lines);
    // The default counts as applied even though the write failed. The next start then finds no
    // value and leaves it that way, as in the "deleted value" case above.
    EXPECT_TRUE(settings.open_at_login_defaulted);
    EXPECT_EQ(lines, std::vector<std::string>{"[app] open at login: 5"});
}

TEST(OpenAtLogin, VerbatimPrefixIsNotRegistered) {
    MemoryRunRegistry registry;
    std::vector<std::string> lines;
    set_open_at_login(registry, true, kName, std::string("\\\\?\\") + kExe, lines);
    EXPECT_EQ(registry.run.at(kName), kQuoted);
}

}  // namespace
}  // namespace torva::upkeep
