// The user's settings, kept in "settings.json" in the data folder.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace torva {

struct SavedPosition {
    std::string monitor;  // the monitor's device name
    double x = 0.0;       // logical pixels from the monitor's top-left corner
    double y = 0.0;

    bool operator==(const SavedPosition&) const = default;
};

struct Settings {
    std::optional<bool> sound;  // absent counts as on
    bool intro_played = false;
    bool first_carry_played = false;
    bool open_at_login_defaulted = false;
    std::optional<SavedPosition> position;
    std::optional<std::string> analytics_device_id;
    std::optional<std::string> analytics_version;

    bool sound_on() const noexcept { return sound.value_or(true); }
    bool operator==(const Settings&) const = default;
};

// The settings of a text, or why it is not a settings file (not JSON, a
// wrong type, a `position` without one of its keys), with the place.
Result<Settings> read_settings_text(std::string_view text);
// Any failure gives the defaults of every field.
Settings parse_settings(std::string_view text);

struct LoadedSettings {
    Settings settings;
    // Set when a file was there but could not be used: why, and where the
    // file was kept ("settings.json.unreadable" beside it, replacing an
    // older one). The settings are then the defaults.
    std::optional<std::string> problem;
};

// A missing file gives the defaults and no problem.
LoadedSettings load_settings(const std::filesystem::path& path);

// The file's exact text: two-space indentation, members in their fixed order,
// absent optionals left out, a position with a non-finite number left out,
// no line break at the end.
std::string format_settings(const Settings& settings);

// Writes "<name>.json.tmp" beside the file, flushed to the disk, then renames
// it over the file; the folder is created first.
Status<> save_settings(const std::filesystem::path& path, const Settings& settings);

// A version-4 UUID in lower-case text from 16 random bytes (or, when the
// random source fails, the wall clock in nanoseconds).
std::string new_device_id();
std::string format_device_id(std::array<std::uint8_t, 16> bytes);

}  // namespace torva
