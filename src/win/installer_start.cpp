#include "win/installer_start.h"

#include <vector>

#include "win/win.h"

namespace torva::win {

Status<> start_installer(const upkeep::InstallerLaunch& launch) {
    const std::wstring program = widen(launch.program);
    std::wstring command = widen(launch.command_line);
    std::vector<wchar_t> buffer(command.begin(), command.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // Not inheriting handles: the installer must not hold this run's
    // single-instance mutex open while it waits for it to go.
    if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE,
                        launch.hidden ? CREATE_NO_WINDOW : 0, nullptr, nullptr, &startup, &process))
        return fail(last_error());
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return done();
}

std::filesystem::path system_folder() {
    wchar_t buffer[MAX_PATH];
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return L"C:\\Windows\\System32";
    return std::filesystem::path(std::wstring(buffer, n));
}

}  // namespace torva::win
