/*
 * Turns a program's Run value on and off through a RunRegistry and reports the resulting state.
 * That state depends on two values, the Run value and the approval value, so reading it consults
 * both and turning it on changes both. Failed writes end up in lines, which the caller supplies.
 */
#include "upkeep/open_at_login.h"

#include "core/paths.h"

namespace torva::upkeep {

std::optional<std::string> run_entry(RunRegistry& registry, std::string_view name) {
    return registry.read_run(name);
}

bool is_open_at_login(RunRegistry& registry, std::string_view name) {
    if (!registry.read_run(name)) return false;
    const std::optional<std::string> approval = registry.read_approval(name);
    // A first byte of 2 is even and counts as enabled; 3 has bit 0 set and counts as disabled.
    return !approval || approval->empty() || (static_cast<unsigned char>((*approval)[0]) & 1) == 0;
}

bool write_run_entry(RunRegistry& registry, std::string_view name, std::string_view exe,
                     std::vector<std::string>& lines) {
    auto written = registry.write_run(name, registration_value(exe));
    if (!written) lines.push_back("[app] open at login: " + written.error());
    return written.ok();
}

bool set_open_at_login(RunRegistry& registry, bool on, std::string_view name, std::string_view exe,
                       std::vector<std::string>& lines) {
    if (!on) {
        registry.delete_run(name);
        return true;
    }
    const bool written = write_run_entry(registry, name, exe, lines);
    // Done even when the write failed; the result speaks for the write alone.
    registry.delete_approval(name);
    return written;
}

void apply_open_at_login_default(RunRegistry& registry, Settings& settings, std::string_view name,
                                 std::string_view exe, std::vector<std::string>& lines) {
    if (!settings.open_at_login_defaulted) {
        // Set before the attempt, so once the settings are saved a failed first write is not
        // repeated as a default.
        settings.open_at_login_defaulted = true;
        if (set_open_at_login(registry, true, name, exe, lines)) lines.push_back("[app] open at login turned on");
        return;
    }
    const std::optional<std::string> current = registry.read_run(name);
    // Only the Run value is rewritten here. The approval value stays, so an entry disabled in the
    // start-up manager remains disabled after a repair.
    if (current && *current != registration_value(exe)) {
        if (write_run_entry(registry, name, exe, lines)) lines.push_back("[app] open at login repaired");
    }
}

bool toggle_open_at_login(RunRegistry& registry, std::string_view name, std::string_view exe,
                          std::vector<std::string>& lines) {
    set_open_at_login(registry, !is_open_at_login(registry, name), name, exe, lines);
    // Read again because the change may have failed, in which case the old state is returned.
    return is_open_at_login(registry, name);
}

}  // namespace torva::upkeep
