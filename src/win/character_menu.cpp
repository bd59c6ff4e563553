/*
 * Opens the character's menu and carries out the choice in three stages. Placement, items and
 * owner window are copied out under one loan of the application state, the menu is tracked with
 * that loan returned, and a second loan covers the action. The state can therefore have changed
 * between building the menu and acting on it.
 */
#include "win/character_menu.h"

#include <vector>

#include "core/log.h"
#include "desktop/menu.h"
#include "win/app_state.h"
#include "win/monitors.h"
#include "win/app_events.h"
#include "win/open_at_login.h"
#include "win/popup_menu.h"

namespace torva::win {
namespace {

std::optional<desktop::MenuPlacement> placement_for(const AppState& state, std::uint8_t argument) {
    if (argument == 1) {
        POINT cursor{};
        GetCursorPos(&cursor);
        return desktop::menu_at_cursor(desktop::Point{cursor.x, cursor.y});
    }
    const DesktopCharacter* character = state.character_on_desktop.get();
    // Without a character there is nothing to open beside, and show_menu then returns without a
    // menu.
    if (!character) return std::nullopt;
    return desktop::menu_beside_character(to_rect(character->window().rect()), gather_monitors(), character->scale());
}

void act_on(AppState& state, desktop::MenuCommand command) {
    switch (command) {
        case desktop::MenuCommand::Sound: {
            const bool on = desktop::toggle_sound(state.settings);
            save_settings_logged(state);
            // The setting is already switched and saved, so the choice holds even when no
            // character is there to apply it.
            if (state.character_on_desktop) state.character_on_desktop->player().set_sound(on);
            log_line(std::string("[app] sound ") + std::string(desktop::on_off(on)));
            setting_changed(state, "sound", on);
            return;
        }
        case desktop::MenuCommand::OpenAtLogin: {
            const bool on = toggle_open_at_login(state);
            setting_changed(state, "open_at_login", on);
            return;
        }
        case desktop::MenuCommand::Quit:
            PostQuitMessage(0);
            return;
        case desktop::MenuCommand::Dismissed:
            return;
    }
}

}  // namespace

void show_menu(std::uint8_t argument) {
    std::vector<desktop::MenuItem> items;
    std::optional<desktop::MenuPlacement> placement;
    HWND owner = nullptr;
    {
        auto state = app_state().borrow();
        if (!state) return;
        placement = placement_for(*state, argument);
        if (!placement) return;
        items = desktop::menu_items(state->character.name, state->settings.sound_on(), is_open_at_login(*state));
        owner = state->message_window;
    }
    const desktop::MenuCommand command = track_menu(owner, items, *placement);
    // If the state cannot be borrowed here, the choice is dropped.
    if (auto state = app_state().borrow()) act_on(*state, command);
}

}  // namespace torva::win
