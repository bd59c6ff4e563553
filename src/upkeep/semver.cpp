/*
 * Splits a version text into its parts, checks them and ranks two versions without converting
 * digits to integers. parse_semver cuts from the right: build first, then pre-release, then the
 * three core numbers. The comparisons rely on its checks, above all on the absence of leading
 * zeros. is_newer joins both halves and turns a parse failure on either side into an error.
 */
#include "upkeep/semver.h"

#include <algorithm>

namespace torva::upkeep {
namespace {

bool is_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// A lone "0" passes, "01" does not.
bool is_number(std::string_view s) { return is_digits(s) && (s.size() == 1 || s[0] != '0'); }

// Keeps empty parts: "1..2" gives "1", "" and "2", and an empty text gives one empty part, which
// the callers' checks then refuse.
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto dot = s.find('.');
        parts.push_back(s.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        s.remove_prefix(dot + 1);
    }
}

// Numbers without leading zeros: the longer is the larger.
std::strong_ordering compare_numbers(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return a.size() <=> b.size();
    // With equal lengths, character order is numeric order: "12" beats "11" here, while "10" has
    // already beaten "9" by length.
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) noexcept {
    const bool an = is_digits(a), bn = is_digits(b);
    if (an && bn) return compare_numbers(a, b);
    if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
    const auto refuse = [&] { return fail("not a semantic version: \"" + std::string(text) + "\""); };
    std::string_view rest = text;
    SemVer v;
    // Build goes first because it may itself hold a dash: in "1.0.0+a-b" a search for the dash
    // first would find a pre-release that is not there.
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        const std::string_view build = rest.substr(plus + 1);
        for (std::string_view id : split_dots(build))
            if (!is_identifier(id)) return refuse();
        v.build = std::string(build);
        rest = rest.substr(0, plus);
    }
    // The first dash ends the core and later ones belong to identifiers, so "1.0.0-a-b" has the
    // single identifier "a-b".
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        for (std::string_view id : split_dots(rest.substr(dash + 1))) {
            if (!is_identifier(id) || (is_digits(id) && !is_number(id))) return refuse();
            v.pre_release.emplace_back(id);
        }
        rest = rest.substr(0, dash);
    }
    const auto core = split_dots(rest);
    if (core.size() != 3) return refuse();
    for (std::string_view part : core)
        if (!is_number(part)) return refuse();
    v.major = std::string(core[0]);
    v.minor = std::string(core[1]);
    v.patch = std::string(core[2]);
    return v;
}

std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) noexcept {
    for (const auto& [x, y] : {std::pair{&a.major, &b.major}, {&a.minor, &b.minor}, {&a.patch, &b.patch}})
        if (const auto c = compare_numbers(*x, *y); c != 0) return c;
    if (a.pre_release.empty() && b.pre_release.empty()) return std::strong_ordering::equal;
    // An empty list marks a release, so it must be handled before the length comparison at the
    // end, which would rank it lowest.
    if (a.pre_release.empty()) return std::strong_ordering::greater;
    if (b.pre_release.empty()) return std::strong_ordering::less;
    const std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < n; ++i)
        if (const auto c = compare_identifiers(a.pre_release[i], b.pre_release[i]); c != 0) return c;
    // Reached when the shared identifiers are equal: "alpha.1" ranks above "alpha".
    return a.pre_release.size() <=> b.pre_release.size();
}

Result<bool> is_newer(std::string_view candidate, std::string_view current) {
    auto c = parse_semver(candidate);
    if (!c) return fail("the feed's version is " + c.error());
    auto r = parse_semver(current);
    if (!r) return fail("the current version is " + r.error());
    return compare_precedence(*c, *r) > 0;
}

}  // namespace torva::upkeep
