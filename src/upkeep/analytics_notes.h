// The events that follow from what the user and the player did: the desktop
// hands its notes here one by one.
#pragma once

#include <string_view>

#include "upkeep/analytics.h"

namespace torva::upkeep {

// The character's first clip of the run, `seconds` after the start.
void track_first_displayed(Analytics& analytics, double seconds);

// A hover or a grab of `seconds`; a hover shorter than 1 s is not sent.
// The duration goes out rounded to whole seconds.
void track_interaction(Analytics& analytics, std::string_view action, double seconds);

// An action the engine used (an idle action, a reaction).
void track_show_played(Analytics& analytics, std::string_view action);

// A problem the player reported, by its code word.
void track_player_error(Analytics& analytics, std::string_view code);

// A menu setting ("sound", "open_at_login") now on or off.
void track_setting_changed(Analytics& analytics, std::string_view setting, bool on);

}  // namespace torva::upkeep
