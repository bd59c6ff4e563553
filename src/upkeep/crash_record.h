// The record of the last abnormal stop, "crash.json" in the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace torva::upkeep {

struct Crash {
    std::string kind;     // "panic", "fault" or "stuck"
    std::string at;       // where it happened
    std::string thread;   // "main", a thread's name, or empty for an unnamed thread
    std::string message;  // the fatal error's text or the stuck text; empty for a fault
    std::uint64_t unix = 0;    // whole seconds since 1970
    std::uint32_t in_a_row = 1;
    bool restarted = false;
    bool reported = false;

    bool operator==(const Crash&) const = default;
};

// Two-space indentation, the members in their fixed order, no line break at
// the end.
std::string format_crash(const Crash& crash);

// All eight members are required with their types; anything else (not JSON,
// not an object, a missing member, a wrong type, a number out of range) is
// no record.
std::optional<Crash> parse_crash(std::string_view text);

// A missing or unreadable file, or one over 64 KiB, is no record.
std::optional<Crash> read_crash(const std::filesystem::path& path);

// Written atomically: the old record or the new one, never a mix.
Status<> write_crash(const std::filesystem::path& path, const Crash& crash);

// "{file}:{line}:{column}", the file cut so that it starts at its last "src"
// folder (or at "windows" when that folder is directly above it), its parts
// joined with "/". A path without a "src" folder is kept whole.
std::string source_location_text(std::string_view file, std::uint32_t line, std::uint32_t column);

// "{module}+0x{offset} (0x{code})" with the module's file name (the last
// part of its path) and the offset in lower-case hex; without a module
// "0x{address} (0x{code})". The code has eight hex digits.
std::string fault_location_text(std::string_view module_path, std::uint64_t offset, std::uint64_t address,
                                std::uint32_t code);

}  // namespace torva::upkeep
