// Semantic versions (SemVer 2.0.0) and their precedence, for deciding whether
// a feed's version is newer than the running one.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace torva::upkeep {

struct SemVer {
    // Numeric parts kept as their digits: any length compares correctly.
    std::string major, minor, patch;
    std::vector<std::string> pre_release;  // empty: a release
    std::string build;                      // ignored by precedence
};

// Strict SemVer 2.0.0: no leading "v", no leading zeros in numeric parts and
// numeric pre-release identifiers, identifiers of [0-9A-Za-z-] only.
Result<SemVer> parse_semver(std::string_view text);

// Precedence: build metadata ignored; a pre-release is lower than its
// release; identifiers compared one by one (numbers numerically, below
// alphanumerics, which compare in ASCII order); more identifiers win a tie.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) noexcept;

// Whether `candidate` is newer than `current`; either failing to parse is an
// error, never "newer".
Result<bool> is_newer(std::string_view candidate, std::string_view current);

}  // namespace torva::upkeep
