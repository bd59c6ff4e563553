// The installer hand-over: command lines for each format and mode, and the
// install step that checks the package once more before it starts.
#include <gtest/gtest.h>

#include "minisign_tool.h"
#include "upkeep/installer_launch.h"
#include "upkeep/minisign.h"

namespace torva::upkeep {
namespace {

// The system folder is handed in by the caller, so the expected PowerShell path below does not
// depend on the machine running the test.
const std::filesystem::path kSystem = "C:\\Windows\\System32";

// PowerShell's -EncodedCommand takes base64 of UTF-16LE text, where an ASCII letter is its own
// byte followed by a zero: "S" is 53 00. This keeps the even bytes and expects the odd ones to be
// zero. All that follows the flag is decoded, so the encoded text has to come last on the command
// line.
std::string decoded_command(const std::string& command_line) {
    const std::string flag = "-EncodedCommand ";
    std::string utf16;
    EXPECT_TRUE(decode_base64(command_line.substr(command_line.find(flag) + flag.size()), utf16));
    std::string ascii;
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
        EXPECT_EQ(utf16[i + 1], '\0');
        ascii += utf16[i];
    }
    return ascii;
}

TEST(InstallerLaunch, NsisRunsDirectlyAndSilently) {
    const std::filesystem::path pkg = "C:\\Users\\a b\\AppData\\Local\\Temp\\ai.torva.nork-update.exe";
    // The mode makes no difference for this format: both runs get the silent switch and a visible
    // launch. The space in the folder "a b" is why the path has to be quoted.
    for (bool for_update : {true, false}) {
        auto launch = installer_launch("nsis", pkg, for_update, kSystem);
        ASSERT_TRUE(launch) << launch.error();
        EXPECT_EQ(launch->program, pkg.string());
        EXPECT_EQ(launch->command_line, "\"" + pkg.string() + "\" /S");
        EXPECT_FALSE(launch->hidden);
    }
}

TEST(InstallerLaunch, WixThroughHiddenPowerShell) {
    // The apostrophe would end a single-quoted PowerShell string, so the script doubles it to
    // O''Brien. The double quotes inside those single quotes are part of the argument and keep the
    // path together for msiexec.
    const std::filesystem::path pkg = "C:\\Users\\O'Brien\\Temp\\nork-update.msi";
    auto launch = installer_launch("wix", pkg, true, kSystem);
    ASSERT_TRUE(launch) << launch.error();
    EXPECT_EQ(launch->program, "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    EXPECT_TRUE(launch->hidden);
    // Compares the part before the encoded text; the script itself is decoded and compared next,
    // which gives a readable message on failure.
    EXPECT_EQ(launch->command_line.substr(0, launch->command_line.find(" -EncodedCommand ")),
              "\"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe\" -NoProfile -NonInteractive "
              "-ExecutionPolicy Bypass -WindowStyle Hidden");
    EXPECT_EQ(decoded_command(launch->command_line),
              "Start-Process -Wait -FilePath msiexec -ArgumentList '/i', '\"C:\\Users\\O''Brien\\Temp\\nork-update.msi\"', "
              "'/quiet', '/promptrestart'");
    // Outside an update the script asks for /passive in place of /quiet; the rest is the same.
    EXPECT_EQ(msiexec_script(pkg, false),
              "Start-Process -Wait -FilePath msiexec -ArgumentList '/i', '\"C:\\Users\\O''Brien\\Temp\\nork-update.msi\"', "
              "'/passive', '/promptrestart'");
}

TEST(InstallerLaunch, OtherFormatsAreRefused) {
    EXPECT_EQ(installer_launch("appimage", "p", true, kSystem).error(),
              "a package of format \"appimage\" cannot be installed on Windows");
    // A double quote inside the path would close the quoted argument early and change the command
    // line, so the launch is refused instead.
    EXPECT_EQ(installer_launch("nsis", "a\"b.exe", true, kSystem).error(), "the package path cannot be passed on");
}

// Members are initialised in the order they are declared, and each step needs the ones before: the
// tool makes the key, writes the package, then signs it for `update`. `start` records the launch
// in `started` and runs nothing.
class InstallStep : public ::testing::Test {
protected:
    MinisignTool tool;
    std::string key = tool.make_key("release");
    std::filesystem::path pkg = tool.write("nork-update.exe", "installer bytes");
    DownloadedUpdate update{"0.2.0", "nsis", pkg, tool.sign("release", pkg, false)};
    std::vector<InstallerLaunch> started;
    std::vector<std::string> lines;
    ProcessStarter start = [this](const InstallerLaunch& l) -> Status<> {
        started.push_back(l);
        return done();
    };
};

TEST_F(InstallStep, StartsAVerifiedPackage) {
    install_update(update, key, false, "C:\\S", start, lines);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].command_line, "\"" + pkg.string() + "\" /S");
    EXPECT_EQ(lines, std::vector<std::string>{"[app] installing version 0.2.0 now"});
}

TEST_F(InstallStep, APackageChangedSinceItsCheckIsDeletedAndNeverStarted) {
    // Writes to the same path after `update` was signed, so the signature now belongs to other
    // bytes.
    tool.write("nork-update.exe", "installer bytes, swapped");
    install_update(update, key, true, "C:\\S", start, lines);
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(std::filesystem::exists(pkg));
    // The "installing" line is logged before the package is checked, so it appears ahead of the
    // refusal as well.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[app] installing version 0.2.0 now",
                         "[app] update install: the package is refused: the signature does not match the file"}));
}

TEST_F(InstallStep, AFailedStartIsLogged) {
    // A starter that fails on an intact package: its error text ends up as the second log line.
    install_update(update, key, true, "C:\\S", [](const InstallerLaunch&) -> Status<> { return fail("Access is denied."); },
                   lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"[app] installing version 0.2.0 now",
                                               "[app] update install: Access is denied."}));
}

}  // namespace
}  // namespace torva::upkeep
