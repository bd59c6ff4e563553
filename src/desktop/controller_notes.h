// What the pointer controller leaves for analytics: plain records that the
// caller drains after every pointer message and every tick.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/settings.h"

namespace torva::desktop {

namespace note {
struct FirstDisplayed {};
// "hover" or "grab"; analytics drops the short ones.
struct Interaction {
    std::string action;
    double seconds = 0.0;
};
struct ActionUsed {
    std::string action;
};
struct PlayerError {
    std::string code;
    std::string detail;
};
// Kept as `introPlayed` = true (`record_in_settings`).
struct IntroShown {};
// Kept as `firstCarryPlayed` = true (`record_in_settings`).
struct FirstCarryFired {};
}  // namespace note

using ControllerNote =
    std::variant<note::FirstDisplayed, note::Interaction, note::ActionUsed, note::PlayerError, note::IntroShown,
                 note::FirstCarryFired>;

// The notes that the settings keep: intro shown sets `introPlayed`, first
// carry fired sets `firstCarryPlayed`. Whether anything changed (and the
// settings want saving).
bool record_in_settings(const std::vector<ControllerNote>& notes, Settings& settings) noexcept;

}  // namespace torva::desktop
