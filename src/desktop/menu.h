// The character's pop-up menu: where it opens and what it holds. The shell
// builds the Win32 menu from these records and acts on the chosen id.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "desktop/display_monitor.h"

namespace torva::desktop {

struct MenuPlacement {
    Point at;
    bool align_right = false;   // `TPM_RIGHTALIGN`, else left
    bool align_bottom = false;  // `TPM_BOTTOMALIGN`, else top
    bool operator==(const MenuPlacement&) const = default;
};

// From the tray: at the cursor, opening above and to its left.
MenuPlacement menu_at_cursor(Point cursor) noexcept;

// Beside the character window: to its right when 168 scaled pixels of work
// area are left there, else to its left; never above the work area's top.
// None when there is no monitor (the menu is not shown).
std::optional<MenuPlacement> menu_beside_character(const Rect& window, std::span<const DisplayMonitor> monitors,
                                                   double scale) noexcept;

enum class MenuCommand : std::uint32_t { Dismissed = 0, Sound = 1, OpenAtLogin = 2, Quit = 3 };

struct MenuItem {
    MenuCommand id = MenuCommand::Dismissed;  // unused for a separator
    std::string text;                         // UTF-8
    bool checked = false;
    bool separator = false;
};

// "Sound", "Open at login", a separator, "Quit " + the whole name.
std::vector<MenuItem> menu_items(std::string_view character_name, bool sound_on, bool open_at_login);

// The chosen id of `TrackPopupMenu`; anything unknown counts as dismissed.
MenuCommand menu_command(std::uint32_t id) noexcept;

// After the menu closes the previous foreground window gets the focus back,
// except after Quit.
bool restore_foreground_after(MenuCommand command) noexcept;

// Turns the sound over, storing the new value explicitly (absent counted as
// on); the new value.
bool toggle_sound(Settings& settings) noexcept;

// "on" or "off", as analytics reports a setting.
std::string_view on_off(bool on) noexcept;

}  // namespace torva::desktop
