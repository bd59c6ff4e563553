// Starting an update package's installer as the program ends.
#pragma once

#include <filesystem>

#include "core/result.h"
#include "upkeep/installer_launch.h"

namespace torva::win {

// Starts the process directly (no shell reads the command line) and lets it
// run on after this program ends.
Status<> start_installer(const upkeep::InstallerLaunch& launch);

// The system folder (C:\Windows\System32), where PowerShell is found.
std::filesystem::path system_folder();

}  // namespace torva::win
