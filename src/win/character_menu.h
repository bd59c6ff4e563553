// The `ShowMenu` command: the menu opens at the cursor (from the tray) or
// beside the character, and its choice is carried out.
#pragma once

#include <cstdint>

namespace torva::win {

// Argument 1: at the cursor; 0: beside the character window. Must be called
// without holding the application state (the menu's timer ticks borrow it).
void show_menu(std::uint8_t argument);

}  // namespace torva::win
