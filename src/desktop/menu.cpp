/*
 * Works out where the character's menu opens and what it lists, then maps the chosen id back to a
 * command. It shows nothing itself; the only state it changes is the sound setting.
 */
#include "desktop/menu.h"

#include <algorithm>

namespace torva::desktop {

MenuPlacement menu_at_cursor(Point cursor) noexcept { return {cursor, true, true}; }

std::optional<MenuPlacement> menu_beside_character(const Rect& window, std::span<const DisplayMonitor> monitors,
                                                   double scale) noexcept {
    const DisplayMonitor* m = monitor_for_rect(window, monitors);
    if (m == nullptr) return std::nullopt;
    MenuPlacement placement;
    const std::int32_t gap = round_to_i32(4.0 * scale);
    // At scale 1.5 the menu needs 252 pixels. With the window ending at 1600 and the work area at
    // 1920 there are 320, so it opens at 1606.
    if (std::int64_t{m->work.right} - window.right >= round_to_i32(168.0 * scale)) {
        placement.at.x = offset(window.right, gap);
    } else {
        // The point lies left of the window and becomes the menu's right edge through align_right,
        // so the menu's width need not be known.
        placement.at.x = offset(window.left, -std::int64_t{gap});
        placement.align_right = true;
    }
    // A window partly above the work area would otherwise pull the menu up with it.
    placement.at.y = std::max(offset(window.top, round_to_i32(12.0 * scale)), m->work.top);
    return placement;
}

std::vector<MenuItem> menu_items(std::string_view character_name, bool sound_on, bool open_at_login) {
    std::vector<MenuItem> items;
    items.push_back({MenuCommand::Sound, "Sound", sound_on, false});
    items.push_back({MenuCommand::OpenAtLogin, "Open at login", open_at_login, false});
    items.push_back({MenuCommand::Dismissed, "", false, true});
    items.push_back({MenuCommand::Quit, "Quit " + std::string(character_name), false, false});
    return items;
}

MenuCommand menu_command(std::uint32_t id) noexcept {
    // The range is checked before the cast, so no value outside the enumeration gets through.
    return id >= 1 && id <= 3 ? static_cast<MenuCommand>(id) : MenuCommand::Dismissed;
}

bool restore_foreground_after(MenuCommand command) noexcept { return command != MenuCommand::Quit; }

bool toggle_sound(Settings& settings) noexcept {
    const bool on = !settings.sound_on();
    settings.sound = on;
    return on;
}

std::string_view on_off(bool on) noexcept { return on ? "on" : "off"; }

}  // namespace torva::desktop
