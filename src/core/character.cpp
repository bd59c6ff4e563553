#include "core/character.h"

#include <array>
#include <cmath>

#include "core/json_record.h"
#include "core/text.h"

namespace torva {
namespace {

using json::MemberReader;
using json::Problem;
using json::Value;

constexpr const char* kBuildMismatch = "data did not match any variant of untagged enum Build";

MemberReader build_into(std::uint64_t& out) {
    return [&out](const Value& v) -> Problem {
        std::optional<std::uint64_t> n;
        if (v.is_number()) n = v.as_u64();
        else if (v.is_string()) n = parse_u64(v.text);
        if (!n) return json::Error{kBuildMismatch, json::where(v)};
        out = *n;
        return std::nullopt;
    };
}

MemberReader idle_into(std::optional<IdleInterval>& out) {
    return [&out](const Value& v) -> Problem {
        if (v.is_null()) return std::nullopt;
        if (!v.is_array()) return json::type_error(v, "a sequence");
        std::array<double, 2> pair{};
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            double n = 0.0;
            if (Problem p = json::number_into(n)(v.items[i])) return p;
            if (i < pair.size()) pair[i] = n;
        }
        if (v.items.size() != 2) return std::nullopt;
        const double lo = pair[0];
        const double hi = (pair[1] < lo || std::isnan(pair[1])) ? lo : pair[1];
        out = IdleInterval{lo, hi};
        return std::nullopt;
    };
}

}  // namespace

// The user sees these messages in a message box: they name the member but
// not the line and column.
Result<Character> parse_character(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) return fail(parsed.error().located());
    Character c;
    const Problem problem = json::read_record(parsed.value(), "struct Character",
                                              {{"name", true, json::text_into(c.name)},
                                               {"bundleId", true, json::text_into(c.bundle_id)},
                                               {"version", true, json::text_into(c.version)},
                                               {"build", true, build_into(c.build)},
                                               {"canvasId", true, json::text_into(c.canvas_id)},
                                               {"size", true, json::number_into(c.size)},
                                               {"appKey", false, json::optional_text_into(c.app_key)},
                                               {"pronoun", false, json::optional_text_into(c.pronoun)},
                                               {"idleEverySeconds", false, idle_into(c.idle_every)},
                                               {"firstCarry", false, json::optional_text_into(c.first_carry)},
                                               {"intro", false, json::optional_text_into(c.intro)}});
    if (problem) return fail(problem->message);
    return c;
}

}  // namespace torva
