/*
 * Checks how Settings travel between memory, JSON text and disk: the formatter against exact text,
 * the parser for what it accepts and refuses, and saving and loading on real files in a
 * TestFolder. A text with a syntax error or a fault in a known field reads as plain defaults.
 * parse_settings gives just those defaults, while read_settings_text gives the reason, and
 * load_settings reports a reason in its problem text after moving the bad file to a sibling name.
 * The file tests therefore look at both the returned record and what is left in the folder.
 */
#include "core/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "core/read_file.h"
#include "core/text.h"
#include "test_folder.h"

using torva::Settings;
using torva::parse_settings;

TEST(Settings, FileFormatIsExact) {
    Settings s;
    // Sound is optional, so it has to be set for its line to appear; the default record further
    // down has no such line.
    s.sound = false;
    s.first_carry_played = true;
    // The name is \\.\DISPLAY1, and JSON doubles each of its backslashes. The whole number 12.0
    // keeps its ".0" in the text.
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

    // Absent optionals are left out, and so is a position with a non-finite
    // number, which JSON cannot hold: the rest of the record reads back.
    EXPECT_EQ(torva::format_settings(Settings{}),
              "{\n  \"introPlayed\": false,\n  \"firstCarryPlayed\": false,\n  \"openAtLoginDefaulted\": false\n}");
    // Infinity, minus infinity and NaN are each tried as y and then as x. One bad coordinate drops
    // the whole position, while the sound and analytics fields of s must survive.
    for (const double bad : {1.0 / 0.0, -1.0 / 0.0, std::nan("")}) {
        Settings odd = s;
        odd.position = torva::SavedPosition{"m", 0.0, bad};
        Settings expected = s;
        expected.position.reset();
        EXPECT_EQ(parse_settings(torva::format_settings(odd)), expected) << bad;
        odd.position = torva::SavedPosition{"m", bad, 0.0};
        EXPECT_EQ(parse_settings(torva::format_settings(odd)), expected) << bad;
    }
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
    // Unknown keys are skipped whatever they hold, even when repeated. A repeated known key, a
    // wrong type, a half-filled position, trailing text or invalid UTF-8 discards the record,
    // including a valid "sound": false that came before it. The run of 100000 opening brackets
    // must come back as defaults too, without exhausting the stack.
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
    // Cutting the text to 80 characters keeps the bracket case from flooding a failure message.
    for (const auto& c : cases) EXPECT_EQ(parse_settings(c.text), c.expected) << c.text.substr(0, 80);
    EXPECT_TRUE(parse_settings("{}").sound_on());
}

TEST(Settings, SaveReplacesTheFileAndRecreatesTheFolder) {
    const TestFolder dir;
    // The "deleted" folder does not exist yet, so the first save has to create it before it can
    // write.
    const auto path = dir.path() / "deleted" / "settings.json";
    Settings s;
    s.intro_played = true;
    ASSERT_TRUE(torva::save_settings(path, s).ok());
    EXPECT_EQ(torva::load_settings(path).settings, s);
    s.sound = true;
    ASSERT_TRUE(torva::save_settings(path, s).ok());
    EXPECT_EQ(torva::load_settings(path).settings, s);
    // The temporary sibling must be gone once a save has succeeded.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "deleted" / "settings.json.tmp"));
    EXPECT_EQ(torva::load_settings(dir.path() / "missing.json").settings, Settings{});

    // A folder where the file should be: the save reports an error.
    std::filesystem::create_directories(dir.path() / "blocked" / "settings.json.tmp");
    // The folder occupies the temporary name, not settings.json itself, so a save that cannot use
    // that name must fail rather than report success.
    EXPECT_FALSE(torva::save_settings(dir.path() / "blocked" / "settings.json", s).ok());
}

TEST(Settings, DeviceIds) {
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(0xFF);
    // Version 4 ids fix the high half of byte 6 to 4 and the top two bits of byte 8 to binary 10.
    // All ones thus give 4f and bf in those places, and all zeros give 40 and 80; the other bits
    // pass through.
    EXPECT_EQ(torva::format_device_id(bytes), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    bytes.fill(0x00);
    EXPECT_EQ(torva::format_device_id(bytes), "00000000-0000-4000-8000-000000000000");
    // The class [89ab] lists the four hex digits whose top two bits are 10.
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::string a = torva::new_device_id();
    EXPECT_TRUE(std::regex_match(a, v4)) << a;
    EXPECT_NE(a, torva::new_device_id());
}

TEST(Settings, ReasonsSayWhatAndWhere) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Columns count from 1. In the first case the string "no" fills columns 11 to 14 and the error
    // points at its closing quote. In the second, column 18 is the opening quote of the repeated
    // key. In the third, column 37 is the brace that closes the position, the first place where y
    // is known to be missing.
    const Case cases[] = {
        {R"({"sound": "no"})", "invalid type: string \"no\", expected a boolean at line 1 column 14"},
        {R"({"sound": false, "sound": true})", "duplicate field `sound` at line 1 column 18"},
        {"{\"position\": {\"monitor\": \"m\", \"x\": 1}}", "missing field `y` at line 1 column 37"},
        {"[]", "invalid type: sequence, expected struct Settings at line 1 column 1"},
        {"{", "EOF while parsing an object at line 1 column 1"},
    };
    for (const auto& c : cases) {
        const auto read = torva::read_settings_text(c.text);
        ASSERT_FALSE(read.ok()) << c.text;
        EXPECT_EQ(read.error(), c.reason) << c.text;
    }
}

// What the user had must not vanish under the defaults that the next save
// writes: an unreadable file is kept beside, replacing an older keep.
TEST(Settings, AnUnreadableFileIsKeptBeside) {
    const TestFolder dir;
    const auto path = dir.path() / "settings.json";
    const auto kept = dir.path() / "settings.json.unreadable";
    const auto text_of = [](const std::filesystem::path& p) { return torva::read_file_text(p).value(); };
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // load_settings opens or renames the file.
    const auto write = [&](const std::string& text) { std::ofstream(path, std::ios::binary) << text; };

    // A missing file is the normal first start: defaults, no problem reported and nothing kept.
    const auto missing = torva::load_settings(path);
    EXPECT_EQ(missing.settings, Settings{});
    EXPECT_FALSE(missing.problem);
    EXPECT_FALSE(std::filesystem::exists(kept));

    // The null sits in columns 52 to 55, which is where the message below gets its column.
    write(R"({"sound": false, "position": {"monitor": "m", "x": null, "y": 2}})");
    auto loaded = torva::load_settings(path);
    EXPECT_EQ(loaded.settings, Settings{});
    ASSERT_TRUE(loaded.problem);
    EXPECT_EQ(*loaded.problem,
              "settings.json is unreadable (invalid type: null, expected f64 at line 1 column 55); "
              "kept as settings.json.unreadable");
    // The bad file is moved, not copied, so the next save starts on a free name.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(text_of(kept), R"({"sound": false, "position": {"monitor": "m", "x": null, "y": 2}})");

    // A second bad file with other bytes shows that the kept copy is replaced and not left at the
    // first one.
    write("{\"sound\": tru");
    loaded = torva::load_settings(path);
    ASSERT_TRUE(loaded.problem);
    EXPECT_EQ(text_of(kept), "{\"sound\": tru");

    // A good file is read and left where it is.
    write(R"({"sound": false})");
    loaded = torva::load_settings(path);
    EXPECT_FALSE(loaded.problem);
    EXPECT_FALSE(loaded.settings.sound_on());
    EXPECT_TRUE(std::filesystem::exists(path));
}

// Reading a folder fails part way rather than at the open: the start must
// still go on with the defaults.
TEST(Settings, AFolderInPlaceOfTheFileIsKeptBeside) {
    const TestFolder dir;
    const auto path = dir.path() / "settings.json";
    std::filesystem::create_directory(path);
    const auto loaded = torva::load_settings(path);
    EXPECT_EQ(loaded.settings, Settings{});
    ASSERT_TRUE(loaded.problem);
    // The text in brackets is the reader's own message with its full path, while the names around
    // it are bare file names.
    EXPECT_EQ(*loaded.problem, "settings.json is unreadable (cannot read " + torva::path_to_utf8(path) +
                                   ": Is a directory); kept as settings.json.unreadable");
    // The folder itself is moved aside, just as a bad file would be.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "settings.json.unreadable"));
}
