#include "core/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "test_folder.h"

using torva::Settings;
using torva::parse_settings;

TEST(Settings, FileFormatIsExact) {
    Settings s;
    s.sound = false;
    s.first_carry_played = true;
    s.position = torva::SavedPosition{"\\\\.\\DISPLAY1", 12.0, -30.5};
    s.analytics_device_id = "0f8e2c4a-1b3d-4e5f-8a9b-0c1d2e3f4a5b";
    s.analytics_version = "0.1.3";
    EXPECT_EQ(torva::format_settings(s),
              "{\n"
              "  \"sound\": false,\n"
              "  \"introPlayed\": false,\n"
              "  \"firstCarryPlayed\": true,\n"
              "  \"openAtLoginDefaulted\": false,\n"
              "  \"position\": {\n"
              "    \"monitor\": \"\\\\\\\\.\\\\DISPLAY1\",\n"
              "    \"x\": 12.0,\n"
              "    \"y\": -30.5\n"
              "  },\n"
              "  \"analyticsDeviceID\": \"0f8e2c4a-1b3d-4e5f-8a9b-0c1d2e3f4a5b\",\n"
              "  \"analyticsVersion\": \"0.1.3\"\n"
              "}");
    EXPECT_EQ(parse_settings(torva::format_settings(s)), s);

    // Absent optionals are left out; a non-finite position is written as null
    // (and such a file then reads back as defaults).
    EXPECT_EQ(torva::format_settings(Settings{}),
              "{\n  \"introPlayed\": false,\n  \"firstCarryPlayed\": false,\n  \"openAtLoginDefaulted\": false\n}");
    Settings odd;
    odd.position = torva::SavedPosition{"m", 1.0 / 0.0, 0.0};
    EXPECT_NE(torva::format_settings(odd).find("\"x\": null"), std::string::npos);
}

TEST(Settings, ReadingIsAllOrNothing) {
    Settings sound_off;
    sound_off.sound = false;
    Settings with_extra;
    with_extra.intro_played = true;
    struct Case {
        std::string text;
        Settings expected;
    };
    const Case cases[] = {
        {R"({"sound": false})", sound_off},
        {R"({"introPlayed": true, "unknown": [1, {"x": null}], "unknown": 2})", with_extra},
        {R"({"sound": false, "position": {"monitor": "m", "x": 1}})", Settings{}},
        {R"({"sound": false, "position": {"monitor": "m", "x": 1, "y": 2, "y": 3}})", Settings{}},
        {R"({"sound": "no"})", Settings{}},
        {R"({"sound": false, "sound": true})", Settings{}},
        {R"({"introPlayed": null})", Settings{}},
        {R"({"sound": false} x)", Settings{}},
        {"{\"analyticsVersion\": \"\xff\"}", Settings{}},
        {"[]", Settings{}},
        {"", Settings{}},
        {std::string(100000, '['), Settings{}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_settings(c.text), c.expected) << c.text.substr(0, 80);
    EXPECT_TRUE(parse_settings("{}").sound_on());
}

TEST(Settings, SaveReplacesTheFileAndRecreatesTheFolder) {
    const TestFolder dir;
    const auto path = dir.path() / "deleted" / "settings.json";
    Settings s;
    s.intro_played = true;
    ASSERT_TRUE(torva::save_settings(path, s).ok());
    EXPECT_EQ(torva::load_settings(path), s);
    s.sound = true;
    ASSERT_TRUE(torva::save_settings(path, s).ok());
    EXPECT_EQ(torva::load_settings(path), s);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "deleted" / "settings.json.tmp"));
    EXPECT_EQ(torva::load_settings(dir.path() / "missing.json"), Settings{});

    // A folder where the file should be: the save reports an error.
    std::filesystem::create_directories(dir.path() / "blocked" / "settings.json.tmp");
    EXPECT_FALSE(torva::save_settings(dir.path() / "blocked" / "settings.json", s).ok());
}

TEST(Settings, DeviceIds) {
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(0xFF);
    EXPECT_EQ(torva::format_device_id(bytes), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    bytes.fill(0x00);
    EXPECT_EQ(torva::format_device_id(bytes), "00000000-0000-4000-8000-000000000000");
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::string a = torva::new_device_id();
    EXPECT_TRUE(std::regex_match(a, v4)) << a;
    EXPECT_NE(a, torva::new_device_id());
}
