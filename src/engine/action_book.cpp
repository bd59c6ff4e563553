/*
 * Holds the requested actions in order of arrival and tracks which node or loop edge has claimed
 * them. An action enters unclaimed through add, gets a claim from a node or a loop, may lose it
 * through a release, and leaves either silently through remove or through a finish call that
 * appends an ActionDone event. The finish calls share finish_where and differ only in their
 * condition.
 */
#include "engine/action_book.h"

#include <algorithm>

namespace torva::engine {
namespace {

bool listed(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

// The pointer is valid only until actions_ next changes, since adding, removing or finishing can
// move the elements.
ActionBook::Action* ActionBook::find(const std::string& key) {
    for (Action& a : actions_)
        if (a.key == key) return &a;
    return nullptr;
}

const ActionBook::Action* ActionBook::find(const std::string& key) const {
    for (const Action& a : actions_)
        if (a.key == key) return &a;
    return nullptr;
}

// Keeps one entry for a key and returns whether anything changed. A repeated key can only raise
// interrupt from false to true; its place and its claim stay.
bool ActionBook::add(const std::string& key, bool interrupt) {
    if (Action* existing = find(key)) {
        if (!interrupt || existing->interrupt) return false;
        existing->interrupt = true;
        return true;
    }
    actions_.push_back(Action{key, interrupt, {}});
    return true;
}

void ActionBook::remove(const std::string& key) {
    for (auto it = actions_.begin(); it != actions_.end(); ++it) {
        if (it->key == key) {
            actions_.erase(it);
            return;
        }
    }
}

// The first claim wins: an action already claimed by a node or a loop is passed over. The bound
// flag matters later, in release_bound_except.
void ActionBook::claim_for_node(const std::vector<std::string>& keys, std::size_t node, bool bound) {
    for (Action& a : actions_)
        if (a.claim.kind == Claim::Kind::None && listed(keys, a.key)) a.claim = Claim{Claim::Kind::Node, node, bound, 0};
}

// Stores the node as well as the edge, so that calls which go by node find loop claims too.
void ActionBook::claim_for_loop(const std::vector<std::string>& keys, std::size_t edge, std::size_t node) {
    for (Action& a : actions_)
        if (a.claim.kind == Claim::Kind::None && listed(keys, a.key)) a.claim = Claim{Claim::Kind::Loop, node, false, edge};
}

// Loop claims and unbound node claims survive, whatever their node; release_all_except drops those
// as well.
void ActionBook::release_bound_except(std::size_t node) {
    for (Action& a : actions_)
        if (a.claim.kind == Claim::Kind::Node && a.claim.bound && a.claim.node != node) a.claim = Claim{};
}

void ActionBook::release_all_except(std::size_t node) {
    for (Action& a : actions_)
        if (a.claim.kind != Claim::Kind::None && a.claim.node != node) a.claim = Claim{};
}

void ActionBook::release_all() {
    for (Action& a : actions_) a.claim = Claim{};
}

// The claim keeps its node but forgets the edge, so finish_claimed_by_loop no longer finds it and
// finish_claimed_by_node_only does.
void ActionBook::loop_claims_to_node(std::size_t edge) {
    for (Action& a : actions_)
        if (a.claim.kind == Claim::Kind::Loop && a.claim.edge == edge) a.claim = Claim{Claim::Kind::Node, a.claim.node, false, 0};
}

// Finishing reports whether the action had been claimed at that moment.
template <class Pred>
bool ActionBook::finish_where(Pred pred, std::vector<EngineEvent>& done) {
    if (actions_.empty()) return false;
    bool any = false;
    std::vector<Action> kept;
    kept.reserve(actions_.size());
    for (Action& a : actions_) {
        if (pred(a)) {
            // The event is made while the claim is still in place, since its flag is read from it.
            done.emplace_back(ActionDone{a.key, a.claim.kind != Claim::Kind::None});
            any = true;
        } else {
            kept.push_back(std::move(a));
        }
    }
    // Kept actions stay in their order of arrival.
    actions_.swap(kept);
    return any;
}

// Covers node claims and loop claims of this node; finish_claimed_by_node_only leaves the loop
// claims running.
bool ActionBook::finish_claimed_for_node(std::size_t node, std::vector<EngineEvent>& done) {
    return finish_where([node](const Action& a) { return a.claim.kind != Claim::Kind::None && a.claim.node == node; },
                        done);
}

bool ActionBook::finish_claimed_by_node_only(std::size_t node, std::vector<EngineEvent>& done) {
    return finish_where([node](const Action& a) { return a.claim.kind == Claim::Kind::Node && a.claim.node == node; },
                        done);
}

bool ActionBook::finish_claimed_by_loop(std::size_t edge, std::vector<EngineEvent>& done) {
    return finish_where([edge](const Action& a) { return a.claim.kind == Claim::Kind::Loop && a.claim.edge == edge; },
                        done);
}

bool ActionBook::finish_unclaimed(std::vector<EngineEvent>& done) {
    return finish_where([](const Action& a) { return a.claim.kind == Claim::Kind::None; }, done);
}

// An action already claimed stays even when its key is not in the wanted list, so the events from
// here report an unclaimed action.
bool ActionBook::finish_unwanted(const std::vector<std::string>& wanted, std::vector<EngineEvent>& done) {
    return finish_where([&wanted](const Action& a) { return a.claim.kind == Claim::Kind::None && !listed(wanted, a.key); },
                        done);
}

}  // namespace torva::engine
