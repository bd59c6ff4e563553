/*
 * Checks the rules of the app's start and surroundings: command line flags, names and packed
 * notices, the two queues, settings from the environment, and Windows paths. Most tests run a
 * table of inputs through one function and print the input when a row fails. Environments are
 * built from maps, so the real variables of the machine play no part; the queues, though, are
 * reached through free functions and shared by whatever runs in this process.
 */
#include "core/app.h"

#include <gtest/gtest.h>

#include "core/environment.h"
#include "core/paths.h"

using torva::parse_arguments;
using Vars = std::map<std::string, std::string>;

TEST(Arguments, Flags) {
    struct Case {
        std::vector<std::string> argv;
        bool installed, quit, uninstall;
        // Empty both when the flag is absent and when its value cannot be read, so a bad number
        // never stops the parsing.
        std::optional<std::uint32_t> restarted;
    };
    // "uninstall" counts only after --quit-running and only in lower case. The value of
    // --restarted must fit 32 unsigned bits: 4294967295 is kept and 4294967296 gives nothing. A
    // leading plus is fine; a minus, a space or an empty text is not.
    const Case cases[] = {
        {{"app.exe"}, false, false, false, {}},
        {{"--installed"}, false, false, false, {}},  // the program name is never a flag
        {{"app", "x", "--installed"}, true, false, false, {}},
        {{"app", "--quit-running"}, false, true, false, {}},
        {{"app", "--quit-running", "uninstall"}, false, true, true, {}},
        {{"app", "--quit-running", "Uninstall"}, false, true, false, {}},
        {{"app", "uninstall", "--quit-running"}, false, true, false, {}},
        {{"app", "--restarted", "1234"}, false, false, false, 1234u},
        {{"app", "--restarted", "+7"}, false, false, false, 7u},
        {{"app", "--restarted", "4294967295"}, false, false, false, 4294967295u},
        {{"app", "--restarted", "4294967296"}, false, false, false, {}},
        {{"app", "--restarted", "abc"}, false, false, false, {}},
        {{"app", "--restarted", "-1"}, false, false, false, {}},
        {{"app", "--restarted", " 5"}, false, false, false, {}},
        {{"app", "--restarted", ""}, false, false, false, {}},
        {{"app", "--restarted"}, false, false, false, {}},
    };
    for (const auto& c : cases) {
        const auto a = parse_arguments(c.argv);
        const std::string label = c.argv.back();
        EXPECT_EQ(a.installed, c.installed) << label;
        EXPECT_EQ(a.quit_running, c.quit) << label;
        EXPECT_EQ(a.quit_for_uninstall, c.uninstall) << label;
        EXPECT_EQ(a.restarted, c.restarted) << label;
    }
}

TEST(App, NamesAndNotices) {
    using torva::ExitReason;
    EXPECT_EQ(torva::exit_reason_name(ExitReason::Reinstall), "reinstall");
    EXPECT_EQ(torva::exit_reason_name(ExitReason::Uninstall), "uninstall");
    EXPECT_EQ(torva::exit_reason_name(ExitReason::Quit), "quit");
    EXPECT_EQ(torva::exit_reason_name(ExitReason::Update), "update");
    EXPECT_EQ(torva::exit_reason_name(ExitReason::SessionEnd), "session_end");
    // The order matters: each name belongs to the number at its place, from 0 for "messages" to 7
    // for "waiting".
    const char* phases[] = {"messages", "deferred", "notices", "player", "draw", "shows", "other", "waiting"};
    for (std::uint8_t i = 0; i < 8; ++i) EXPECT_EQ(torva::loop_phase_name(i), phases[i]);

    const auto n = torva::make_notice(0xAB, 0xCD, 0xFEEDF00Du);
    // The code fills the upper 32 bits, the flag bits 8 to 15 and the kind the lowest 8:
    // 0xFEEDF00D, then 0xCD, then 0xAB. Bits 16 to 31 stay zero.
    EXPECT_EQ(n, 0xFEEDF00D0000CDABull);
    EXPECT_EQ(torva::notice_kind(n), 0xAB);
    EXPECT_EQ(torva::notice_flag(n), 0xCD);
    EXPECT_EQ(torva::notice_code(n), 0xFEEDF00Du);
}

// Both queues must be empty when this starts, since the first take has to return what was pushed
// here. Each is drained again, and the last take shows that an empty queue answers with nothing
// instead of waiting.
TEST(App, QueuesAreFirstInFirstOut) {
    torva::push_command(torva::AppCommandKind::ShowMenu, 1);
    torva::push_command(torva::AppCommandKind::ExitForInstaller, 0);
    EXPECT_TRUE(torva::has_commands());
    EXPECT_EQ(torva::take_command()->kind, torva::AppCommandKind::ShowMenu);
    EXPECT_EQ(torva::take_command()->kind, torva::AppCommandKind::ExitForInstaller);
    EXPECT_FALSE(torva::take_command());
    torva::push_notice(1);
    torva::push_notice(2);
    EXPECT_EQ(torva::take_notice(), 1u);
    EXPECT_EQ(torva::take_notice(), 2u);
    EXPECT_FALSE(torva::take_notice());
}

TEST(Environment, FlagsAndNumbers) {
    // "APP_DEBUG" and "app_debug" are two separate entries here, and asking for "App_Debug" finds
    // neither: names match by exact case. A flag is on only for the value "1", so "true" and "11"
    // leave it off.
    const torva::Environment env({{"APP_DEBUG", "1"}, {"A", "true"}, {"B", "11"}, {"app_debug", "1"}});
    EXPECT_TRUE(env.flag("APP_DEBUG"));
    EXPECT_FALSE(env.flag("A"));
    EXPECT_FALSE(env.flag("B"));
    EXPECT_FALSE(env.flag("App_Debug"));
    EXPECT_FALSE(env.flag("MISSING"));

    struct Case {
        const char* value;
        double seconds;
    };
    // Zero is a valid wait, and so are a plus sign and an exponent. Whatever is negative, not
    // finite or not wholly a number falls back to 600 seconds; "5 " fails for its closing space
    // alone.
    const Case cases[] = {{"30", 30.0}, {"2.5", 2.5}, {"0", 0.0}, {"+4", 4.0}, {"1e1", 10.0}, {"-1", 600.0},
                          {"inf", 600.0}, {"nan", 600.0}, {"abc", 600.0}, {"", 600.0}, {"5 ", 600.0}};
    for (const auto& c : cases)
        EXPECT_EQ(torva::update_idle_seconds(torva::Environment(Vars{{"APP_UPDATE_IDLE_SECONDS", c.value}})), c.seconds)
            << c.value;
    EXPECT_EQ(torva::update_idle_seconds(torva::Environment()), 600.0);
}

TEST(Paths, Rules) {
    EXPECT_EQ(torva::normalised_path("\\\\?\\C:/Users/Ann/AppData/Local/Programs/Nork/App.EXE"),
              "c:\\users\\ann\\appdata\\local\\programs\\nork\\app.exe");
    // This form is for use as a command, so it keeps its case and loses just the prefix. The
    // quotes hold a path with spaces together, and they are added even where there are none.
    EXPECT_EQ(torva::registration_value("\\\\?\\C:\\Program Files\\Nork\\character-app.exe"),
              "\"C:\\Program Files\\Nork\\character-app.exe\"");
    EXPECT_EQ(torva::registration_value("C:\\a.exe"), "\"C:\\a.exe\"");

    const std::filesystem::path temp = "/tmp/t";
    using Env = torva::Environment;
    // The order of choice is LOCALAPPDATA, then AppData/Local below USERPROFILE, then the
    // temporary folder passed in.
    EXPECT_EQ(torva::base_folder(Env(Vars{{"LOCALAPPDATA", "/l"}, {"USERPROFILE", "/u"}}), temp), "/l");
    EXPECT_EQ(torva::base_folder(Env(Vars{{"USERPROFILE", "/u"}}), temp), std::filesystem::path("/u/AppData/Local"));
    EXPECT_EQ(torva::base_folder(Env(), temp), temp);
    EXPECT_EQ(torva::data_folder_path("/l", "ai.torva.nork"), std::filesystem::path("/l/ai.torva.nork"));
}

TEST(Paths, InstalledLocation) {
    // The three variables cover a closing separator, a blank value and a forward slash. The blank
    // one must not count as a folder that holds everything.
    const torva::Environment env(Vars{{"ProgramFiles", "C:\\Program Files\\"}, {"ProgramW6432", "  "},
                                      {"ProgramFiles(x86)", "D:/Apps"}});
    const std::string base = "C:\\Users\\Ann\\AppData\\Local";
    struct Case {
        const char* exe;
        bool installed;
    };
    // A match has to end at a folder border: "ProgramsX" begins like "Programs", and "Program
    // Files (x86)" like "Program Files", yet both are refused. The (x86) variable points to
    // D:/Apps here, so that is the folder accepted in its place.
    const Case cases[] = {
        {"C:\\Users\\Ann\\AppData\\Local\\Programs\\Nork\\character-app.exe", true},
        {"\\\\?\\c:/users/ann/appdata/local/PROGRAMS/nork/character-app.exe", true},
        {"C:\\Program Files\\Nork\\character-app.exe", true},
        {"D:\\Apps\\character-app.exe", true},
        {"C:\\Users\\Ann\\AppData\\Local\\ProgramsX\\character-app.exe", false},
        {"C:\\Program Files (x86)\\Nork\\character-app.exe", false},
        {"C:\\Users\\Ann\\Downloads\\character-app.exe", false},
        {"character-app.exe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(torva::is_installed_location(c.exe, base, env), c.installed) << c.exe;

    // The base folder may be given with a closing separator of either kind.
    const char* exe = "C:\\Users\\Ann\\AppData\\Local\\Programs\\Nork\\character-app.exe";
    // The environment is empty, so only the base folder can make these paths count as installed.
    for (const std::string& spelled : {base + "\\", base + "/", base + "\\\\", std::string("c:/users/ann/appdata/local")})
        EXPECT_TRUE(torva::is_installed_location(exe, spelled, torva::Environment())) << spelled;
}
