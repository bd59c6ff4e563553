/*
 * Keeps the Run and approval values in two ordinary maps, looked up by exact name; a missing name
 * reads as no value, and a set write_error makes write_run fail before its map is touched.
 */
#include "upkeep/run_registry.h"

namespace torva::upkeep {

std::optional<std::string> MemoryRunRegistry::read_run(std::string_view name) {
    const auto it = run.find(std::string(name));
    if (it == run.end()) return std::nullopt;
    return it->second;
}

Status<> MemoryRunRegistry::write_run(std::string_view name, std::string_view value) {
    if (write_error) return fail(std::to_string(*write_error));
    run[std::string(name)] = std::string(value);
    return done();
}

std::optional<std::string> MemoryRunRegistry::read_approval(std::string_view name) {
    const auto it = approval.find(std::string(name));
    if (it == approval.end()) return std::nullopt;
    return it->second;
}

}  // namespace torva::upkeep
