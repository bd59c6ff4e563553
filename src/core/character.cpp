#include "core/character.h"

#include <array>
#include <cmath>

#include "core/json.h"
#include "core/text.h"

namespace torva {
namespace {

using json::Value;

constexpr const char* kBuildMismatch = "data did not match any variant of untagged enum Build";

Result<std::uint64_t> read_build(const Value& v) {
    if (v.is_number()) {
        if (const auto n = v.as_u64()) return *n;
    } else if (v.is_string()) {
        if (const auto n = parse_u64(v.text)) return *n;
    }
    return fail(kBuildMismatch);
}

Result<std::string> read_text(const Value& v) {
    if (!v.is_string()) return fail(json::invalid_type(v, "a string"));
    return v.text;
}

Result<std::optional<std::string>> read_optional_text(const Value& v) {
    if (v.is_null()) return std::optional<std::string>();
    auto text = read_text(v);
    if (!text) return fail(text.error());
    return std::optional<std::string>(std::move(text.value()));
}

Result<double> read_number(const Value& v) {
    if (!v.is_number()) return fail(json::invalid_type(v, "f64"));
    return v.as_double();
}

Result<std::optional<IdleInterval>> read_idle(const Value& v) {
    if (v.is_null()) return std::optional<IdleInterval>();
    if (!v.is_array()) return fail(json::invalid_type(v, "a sequence"));
    std::array<double, 2> pair{};
    for (std::size_t i = 0; i < v.items.size(); ++i) {
        auto n = read_number(v.items[i]);
        if (!n) return fail(n.error());
        if (i < pair.size()) pair[i] = *n;
    }
    if (v.items.size() != 2) return std::optional<IdleInterval>();
    const double lo = pair[0];
    const double hi = (pair[1] < lo || std::isnan(pair[1])) ? lo : pair[1];
    return std::optional<IdleInterval>(IdleInterval{lo, hi});
}

// Keys in the order the record declares them; a missing required key is
// reported in this order.
enum Key { kName, kBundleId, kVersion, kBuild, kCanvasId, kSize, kAppKey, kPronoun, kIdle, kFirstCarry, kIntro, kKeyCount };
constexpr std::array<const char*, kKeyCount> kKeys = {
    "name", "bundleId", "version", "build", "canvasId", "size",
    "appKey", "pronoun", "idleEverySeconds", "firstCarry", "intro"};
constexpr int kRequiredCount = kSize + 1;

}  // namespace

Result<Character> parse_character(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) return fail(parsed.error().located());
    const Value& root = parsed.value();
    if (!root.is_object()) return fail(json::invalid_type(root, "struct Character"));

    Character c;
    std::array<bool, kKeyCount> seen{};
    for (const json::Member& m : root.members) {
        int key = 0;
        while (key < kKeyCount && m.key != kKeys[static_cast<std::size_t>(key)]) ++key;
        if (key == kKeyCount) continue;  // further members are allowed and ignored
        if (seen[static_cast<std::size_t>(key)]) return fail(std::string("duplicate field `") + m.key + "`");
        seen[static_cast<std::size_t>(key)] = true;

        const Value& v = m.value;
        std::string error;
        const auto take = [&error](auto result, auto& into) {
            if (result) into = std::move(result.value());
            else error = result.error();
        };
        switch (key) {
            case kName: take(read_text(v), c.name); break;
            case kBundleId: take(read_text(v), c.bundle_id); break;
            case kVersion: take(read_text(v), c.version); break;
            case kBuild: take(read_build(v), c.build); break;
            case kCanvasId: take(read_text(v), c.canvas_id); break;
            case kSize: take(read_number(v), c.size); break;
            case kAppKey: take(read_optional_text(v), c.app_key); break;
            case kPronoun: take(read_optional_text(v), c.pronoun); break;
            case kIdle: take(read_idle(v), c.idle_every); break;
            case kFirstCarry: take(read_optional_text(v), c.first_carry); break;
            case kIntro: take(read_optional_text(v), c.intro); break;
        }
        if (!error.empty()) return fail(error);
    }
    for (int key = 0; key < kRequiredCount; ++key)
        if (!seen[static_cast<std::size_t>(key)])
            return fail(std::string("missing field `") + kKeys[static_cast<std::size_t>(key)] + "`");
    return c;
}

}  // namespace torva
