// Conditions, satisfied groups, and which satisfied edges may cut in.
#include <algorithm>

#include "engine/engine.h"

namespace torva::engine {

// Both sides are compared as doubles, so Eq and Ne are exact, with no tolerance.
bool Engine::condition_holds(const Condition& c) const {
    const double a = read(c.key);
    const double b = as_number(c.value);
    switch (c.op) {
        case Op::Eq: return a == b;
        case Op::Ne: return a != b;
        case Op::Gt: return a > b;
        case Op::Lt: return a < b;
        case Op::Ge: return a >= b;
        case Op::Le: return a <= b;
    }
    // Reached only when `op` holds none of the six listed values; the condition then fails.
    return false;
}

// An empty group holds, because all_of over nothing is true.
bool Engine::group_holds(const ConditionGroup& group) const {
    return std::all_of(group.begin(), group.end(), [this](const Condition& c) { return condition_holds(c); });
}

// Groups are alternatives and the conditions inside one must all hold. An edge without groups
// always holds.
bool Engine::edge_holds(std::size_t e) const {
    const auto& groups = edge(e).groups;
    if (groups.empty()) return true;
    return std::any_of(groups.begin(), groups.end(), [this](const ConditionGroup& g) { return group_holds(g); });
}

// The pointers lead into the graph's own edges, so they must not outlive it. An edge without
// groups gives an empty list although edge_holds is true for it.
std::vector<const ConditionGroup*> Engine::satisfied_groups(std::size_t e) const {
    std::vector<const ConditionGroup*> out;
    for (const ConditionGroup& g : edge(e).groups)
        if (group_holds(g)) out.push_back(&g);
    return out;
}

// Keys come from satisfied groups only, each once, in first-seen order: groups (a, b) and (b, c),
// both holding, give a, b, c.
std::vector<std::string> Engine::referenced_keys(std::size_t e) const {
    std::vector<std::string> keys;
    for (const ConditionGroup* g : satisfied_groups(e))
        for (const Condition& c : *g)
            if (std::find(keys.begin(), keys.end(), c.key) == keys.end()) keys.push_back(c.key);
    return keys;
}

// An edge with no satisfied group, an unconditional one included, never cuts in.
bool Engine::interrupting(std::size_t e) const {
    const auto groups = satisfied_groups(e);
    if (groups.empty()) return false;
    if (release_) {
        // Right after a release, everything but the edge that was waiting may
        // cut in; that edge only when it waited on what was released.
        if (!release_->had_pending || e != release_->pending_edge) return true;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix. Releasing "behavior::wave" thus lets a waiting edge that reads "behavior::rest"
        // cut in.
        const bool behaviour_released = release_->key.rfind("behavior::", 0) == 0;
        for (const ConditionGroup* g : groups)
            for (const Condition& c : *g)
                if (c.key == release_->key || (c.key == "behavior::rest" && behaviour_released)) return true;
    }
    // The waiting edge also gets here when it did not read the released key, and then needs an
    // active key like any other.
    for (const ConditionGroup* g : groups)
        for (const Condition& c : *g)
            if (key_active(c.key)) return true;
    return false;
}

}  // namespace torva::engine
