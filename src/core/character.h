// The character description: which character this build shows, where its
// content lives and how it is presented. Read-only after start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace torva {

// Seconds between idle actions: a random time in [lo, hi).
struct IdleInterval {
    double lo = 0.0;
    double hi = 0.0;
};

struct Character {
    std::string name;
    std::string bundle_id;
    std::string version;
    std::uint64_t build = 0;
    std::string canvas_id;
    double size = 0.0;  // side of the window in logical pixels
    std::optional<std::string> app_key;
    std::optional<std::string> pronoun;
    std::optional<IdleInterval> idle_every;  // absent: no idle actions
    std::optional<std::string> first_carry;
    std::optional<std::string> intro;
};

// Strict parse of a "character.json" text; the error text is shown to the user.
Result<Character> parse_character(std::string_view text);

// The description compiled into this build.
std::string_view builtin_character_text() noexcept;

}  // namespace torva
