// The pop-up menu's place and items, the sound switch, and the tray tip.
#include <gtest/gtest.h>

#include <vector>

#include "desktop/menu.h"
#include "desktop/tray_tip.h"

namespace torva::desktop {
namespace {

// The first rectangle is the whole monitor and the second its work area, each as left, top, right,
// bottom. The work area starts at 40 here, so a menu pushed down to its top edge can be told from
// one at 0.
const DisplayMonitor screen{"\\\\.\\DISPLAY1", {0, 0, 1920, 1080}, {0, 40, 1920, 1040}, 1.0, true};
const DisplayMonitor scaled{"\\\\.\\DISPLAY2", {1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}, 1.5, false};
const std::vector<DisplayMonitor> monitors{screen, scaled};

std::string describe(const std::optional<MenuPlacement>& p) {
    if (!p) return "no menu";
    return std::to_string(p->at.x) + "," + std::to_string(p->at.y) + (p->align_right ? " right" : " left") +
           (p->align_bottom ? " bottom" : " top");
}

TEST(MenuPlacement, BesideTheCharacterOnTheSideWithRoom) {
    // At scale 1.0 the menu stands 4 px beside the character and 12 px below its top: 1200 + 4 =
    // 1204 and 500 + 12 = 512.
    EXPECT_EQ(describe(menu_beside_character({1000, 500, 1200, 700}, monitors, 1.0)), "1204,512 left top");
    EXPECT_EQ(describe(menu_beside_character({1552, 500, 1752, 700}, monitors, 1.0)), "1756,512 left top")
        << "168 px left is enough";
    // One pixel further right leaves 1920 - 1753 = 167 px, so the menu flips and its right edge
    // goes to 1553 - 4 = 1549.
    EXPECT_EQ(describe(menu_beside_character({1553, 500, 1753, 700}, monitors, 1.0)), "1549,512 right top")
        << "near the right edge it opens to the left";
    // The distances scale too: 3300 - 6 = 3294, 500 + 18 = 518, and 168 * 1.5 = 252.
    EXPECT_EQ(describe(menu_beside_character({3300, 500, 3600, 800}, monitors, 1.5)), "3294,518 right top")
        << "252 scaled pixels needed, 240 left";
    // 20 + 12 = 32 would lie above the work area, so the top is raised to 40.
    EXPECT_EQ(describe(menu_beside_character({1000, 20, 1200, 220}, monitors, 1.0)), "1204,40 left top")
        << "never above the work area";
    EXPECT_EQ(describe(menu_beside_character({1000, 500, 1200, 700}, {}, 1.0)), "no menu");
    // The menu's bottom right corner goes to the cursor, so it opens up and to the left.
    EXPECT_EQ(describe(menu_at_cursor({30, 40})), "30,40 right bottom");
}

std::string describe(const std::vector<MenuItem>& items) {
    std::string out;
    for (const MenuItem& i : items) {
        if (!out.empty()) out += " | ";
        out += i.separator ? "-" : std::to_string(static_cast<unsigned>(i.id)) + " " + i.text + (i.checked ? " [x]" : "");
    }
    return out;
}

TEST(MenuItems, SoundOpenAtLoginAndQuitWithTheWholeName) {
    EXPECT_EQ(describe(menu_items("Nork", true, false)), "1 Sound [x] | 2 Open at login | - | 3 Quit Nork");
    EXPECT_EQ(describe(menu_items("Nork", false, true)), "1 Sound | 2 Open at login [x] | - | 3 Quit Nork");
    const std::string long_name(140, 'n');
    // The menu keeps all 140 characters, unlike the tray tip, which is cut.
    EXPECT_EQ(menu_items(long_name, true, true).back().text, "Quit " + long_name);
    EXPECT_EQ(menu_command(3), MenuCommand::Quit);
    // Zero and ids beyond the last item both count as closing the menu without a choice.
    EXPECT_EQ(menu_command(0), MenuCommand::Dismissed);
    EXPECT_EQ(menu_command(4), MenuCommand::Dismissed);
}

TEST(MenuOutcome, QuitDoesNotGiveTheFocusBack) {
    EXPECT_FALSE(restore_foreground_after(MenuCommand::Quit));
    EXPECT_TRUE(restore_foreground_after(MenuCommand::Sound));
    EXPECT_TRUE(restore_foreground_after(MenuCommand::Dismissed));
}

TEST(SoundToggle, AnAbsentValueCountsAsOnAndFalseIsWritten) {
    Settings settings;
    EXPECT_FALSE(toggle_sound(settings));
    EXPECT_EQ(settings.sound, false);
    // The false must be written out, since a missing value would read back as sound on.
    EXPECT_NE(format_settings(settings).find("\"sound\": false"), std::string::npos) << format_settings(settings);
    EXPECT_TRUE(toggle_sound(settings));
    EXPECT_EQ(settings.sound, true);
    EXPECT_EQ(on_off(false), "off");
}

TEST(TrayTip, CutToOneHundredTwentySevenUnits) {
    EXPECT_EQ(tray_tip("Nork"), u"Nork");
    // The limit counts UTF-16 units; the Windows tip field holds 128 with its terminator.
    EXPECT_EQ(tray_tip(std::string(140, 'n')), std::u16string(127, u'n'));
    EXPECT_EQ(tray_tip(std::string(127, 'n')).size(), 127u);
    // "é" is one unit; U+1F600 is a surrogate pair that must not be split.
    EXPECT_EQ(tray_tip(std::string(126, 'a') + "\xF0\x9F\x98\x80"), std::u16string(126, u'a'));
    EXPECT_EQ(tray_tip(std::string(125, 'a') + "\xF0\x9F\x98\x80"), std::u16string(125, u'a') + u"\U0001F600");
    EXPECT_EQ(tray_tip("N\xC3\xA9"), u"N\u00E9");
}

TEST(Utf16FromUtf8, IllFormedBytesBecomeReplacementCharacters) {
    // The literal is split because b is a hex digit and would otherwise be taken into the \xFF
    // escape.
    EXPECT_EQ(utf16_from_utf8("a\xFF" "b"), u"a\uFFFDb");
    // Each of the two overlong bytes gets its own replacement, while the surrogate and the value
    // above U+10FFFF below get one for the whole sequence.
    EXPECT_EQ(utf16_from_utf8("\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong";
    EXPECT_EQ(utf16_from_utf8("\xED\xA0\x80"), u"\uFFFD") << "a surrogate";
    // The two bytes of the broken sequence become one replacement, and the x after them must not
    // be swallowed.
    EXPECT_EQ(utf16_from_utf8("\xE2\x82" "x"), u"\uFFFDx") << "cut short";
    EXPECT_EQ(utf16_from_utf8("\xF4\x90\x80\x80"), u"\uFFFD") << "above U+10FFFF";
}

}  // namespace
}  // namespace torva::desktop
