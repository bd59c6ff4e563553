/*
 * Connects the portable upkeep code to Windows: it supplies the registry, the idle time, a window
 * message as wake-up and the installer start. The updater made by start_updates is polled by the
 * tick and handed to install_downloaded_update at shutdown. The upkeep calls that take a list of
 * lines get a fresh one, which is logged here afterwards.
 */
#include "win/upkeep_shell.h"

#include "core/build_settings.h"
#include "core/log.h"
#include "core/os.h"
#include "core/text.h"
#include "upkeep/open_at_login.h"
#include "win/installer_start.h"
#include "win/message_window.h"
#include "win/registry_win.h"

namespace torva::win {
namespace {

void log_all(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) log_line(line);
}

// Unsigned subtraction handles the wrap: a last input at 4294966796 and a count of 500 now give
// 1000 ms, so 1.0 second. A failed query returns 0, which reads as a user who is active.
double idle_seconds() {
    LASTINPUTINFO info{};
    info.cbSize = sizeof(info);
    if (!GetLastInputInfo(&info)) return 0.0;
    // Both are tick counts: the difference is right across their wrap.
    return static_cast<DWORD>(GetTickCount() - info.dwTime) / 1000.0;
}

}  // namespace

std::unique_ptr<upkeep::Updater> start_updates(const Environment& env, const Character& character, bool installed,
                                               HWND message_window) {
    std::vector<std::string> lines;
    upkeep::UpdateConfig config =
        upkeep::configure_updates(env, character, installed, build::updater_public_key, build::asset_base, lines);
    log_all(lines);
    content::HttpSettings http_settings;
    http_settings.user_agent = "torva-character-app-windows/" + config.current_version;
    const std::filesystem::path package_stem = os::temp_folder() / path_from_utf8(character.bundle_id + "-update");
    // The check owns copies of all it uses, because it outlives this function. It must be built
    // before config is moved into the Updater below.
    auto check = [http = content::HttpClient(http_settings), config, package_stem] {
        return upkeep::check_for_update(http, config, package_stem);
    };
    // Posting returns at once, so the thread that reports a finished check doesn't wait for the
    // window to handle it.
    auto wake = [message_window] { PostMessageW(message_window, kWakeUp, 0, 0); };
    return std::make_unique<upkeep::Updater>(std::move(config), std::move(check), upkeep::start_update_thread,
                                             idle_seconds, std::move(wake), os::now_seconds());
}

void apply_open_at_login(Settings& settings, const Character& character, const std::filesystem::path& exe) {
    WinRunRegistry registry;
    std::vector<std::string> lines;
    upkeep::apply_open_at_login_default(registry, settings, character.name, path_to_utf8(exe), lines);
    log_all(lines);
}

bool open_at_login_checked(const Character& character) {
    WinRunRegistry registry;
    return upkeep::is_open_at_login(registry, character.name);
}

bool choose_open_at_login(const Character& character, const std::filesystem::path& exe) {
    WinRunRegistry registry;
    std::vector<std::string> lines;
    const bool on = upkeep::toggle_open_at_login(registry, character.name, path_to_utf8(exe), lines);
    log_all(lines);
    return on;
}

double poll_updates(upkeep::Updater* updater, double now) {
    // Without an updater there is nothing to do, so the tick is told to wait an hour.
    if (updater == nullptr) return 3600.0;
    upkeep::Updater::Poll poll = updater->poll(now);
    log_all(poll.lines);
    // The exit is queued as a command, so the installer starts later, in
    // install_downloaded_update, once the reason is Update.
    if (poll.exit_for_update) push_command(AppCommandKind::ExitForUpdate, 0);
    return poll.wait;
}

void install_downloaded_update(const upkeep::Updater* updater, ExitReason reason) {
    if (updater == nullptr || !updater->downloaded()) return;
    // Any other exit reason leaves the downloaded package uninstalled. The flag passed below tells
    // an exit made for the update from an ordinary quit.
    if (reason != ExitReason::Quit && reason != ExitReason::Update) return;
    std::vector<std::string> lines;
    upkeep::install_update(*updater->downloaded(), updater->config().public_key, reason == ExitReason::Update,
                           system_folder(), start_installer, lines);
    log_all(lines);
}

}  // namespace torva::win
