// The application's state, owned by the main thread and lent to one window
// procedure or tick at a time.
#pragma once

#include <filesystem>
#include <memory>

#include "content/content_start.h"
#include "core/borrow_cell.h"
#include "core/character.h"
#include "core/log.h"
#include "core/settings.h"
#include "desktop/desktop_watch.h"
#include "win/desktop_character.h"
#include "win/system_watch.h"
#include "win/tray_icon.h"
#include "upkeep/analytics.h"
#include "upkeep/updater.h"
#include "win/win.h"

namespace torva::win {

struct AppState {
    Character character;
    Settings settings;
    std::filesystem::path settings_path;
    std::filesystem::path executable_path;
    HWND message_window = nullptr;
    std::unique_ptr<SystemWatch> system_watch;
    std::unique_ptr<TrayIcon> tray_icon;
    bool self_installed = false;
    bool debug = false;
    double start_time = 0.0;  // seconds on the unbiased interrupt-time clock
    QueuedLines queued_lines;
    std::unique_ptr<upkeep::Analytics> analytics;  // from start-up step 15 on

    std::filesystem::path data_folder;
    // Where the character's content comes from, its store, and the release
    // kept whole by an earlier run.
    content::ContentStart content;
    std::unique_ptr<upkeep::Updater> updater;  // absent until start-up configures updates

    // The desktop's state: the player runs only while none of the four
    // conditions holds.
    desktop::DesktopState desktop;
    bool redraw_requested = false;
    std::unique_ptr<DesktopCharacter> character_on_desktop;
};

BorrowCell<AppState>& app_state();

// Saves the settings; a failure is logged and the program carries on.
bool save_settings_logged(const AppState& state);

}  // namespace torva::win
