// Handing a downloaded package to its installer when the program ends: the
// command lines for each format and mode, and the install step itself.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "upkeep/update_check.h"

namespace torva::upkeep {

// A process to start without any shell reading the package path: `program`
// is the file to run, `command_line` its whole command line (UTF-8).
struct InstallerLaunch {
    std::string program;
    std::string command_line;
    bool hidden = false;  // a console program that must show no window
    bool operator==(const InstallerLaunch&) const = default;
};

// "nsis": the package itself with "/S" (both for an update and a plain
// quit). "wix": a hidden PowerShell from `system_folder` running
// `Start-Process -Wait msiexec /i <package> /quiet /promptrestart`
// ("/passive" in place of "/quiet" after a plain quit), given as an encoded
// command so that no quoting can break it.
Result<InstallerLaunch> installer_launch(std::string_view format, const std::filesystem::path& package,
                                         bool for_update, const std::filesystem::path& system_folder);

// The text PowerShell runs for a "wix" package (before its encoding).
std::string msiexec_script(const std::filesystem::path& package, bool for_update);

using ProcessStarter = std::function<Status<>(const InstallerLaunch&)>;

// Logs "[app] installing version {version} now", checks the package's
// signature once more and starts its installer. A refused package is
// deleted and never started; failures are "[app] update install: {error}".
void install_update(const DownloadedUpdate& update, std::string_view public_key, bool for_update,
                    const std::filesystem::path& system_folder, const ProcessStarter& start,
                    std::vector<std::string>& lines);

}  // namespace torva::upkeep
