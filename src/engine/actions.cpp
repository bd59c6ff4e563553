// Actions: who claims them, and when they finish as used or unused.
#include <algorithm>

#include "engine/engine.h"

namespace torva::engine {

Engine::Action* Engine::find_action(const std::string& key) {
    for (Action& a : actions_)
        if (a.key == key) return &a;
    return nullptr;
}

const Engine::Action* Engine::find_action(const std::string& key) const {
    for (const Action& a : actions_)
        if (a.key == key) return &a;
    return nullptr;
}

void Engine::claim_for_node(std::size_t e, std::size_t node, bool bound) {
    if (actions_.empty()) return;
    const auto keys = referenced_keys(e);
    for (Action& a : actions_) {
        if (a.claim.kind != Claim::Kind::None) continue;
        if (std::find(keys.begin(), keys.end(), a.key) == keys.end()) continue;
        a.claim = Claim{Claim::Kind::Node, node, bound, 0};
    }
}

void Engine::claim_for_loop(std::size_t e, std::size_t node) {
    if (actions_.empty()) return;
    const auto keys = referenced_keys(e);
    for (Action& a : actions_) {
        if (a.claim.kind != Claim::Kind::None) continue;
        if (std::find(keys.begin(), keys.end(), a.key) == keys.end()) continue;
        a.claim = Claim{Claim::Kind::Loop, node, false, e};
    }
}

void Engine::release_bound_except(std::size_t node) {
    for (Action& a : actions_)
        if (a.claim.kind == Claim::Kind::Node && a.claim.bound && a.claim.node != node) a.claim = Claim{};
}

void Engine::release_all_except(std::size_t node) {
    for (Action& a : actions_)
        if (a.claim.kind != Claim::Kind::None && a.claim.node != node) a.claim = Claim{};
}

void Engine::release_all() {
    for (Action& a : actions_) a.claim = Claim{};
}

void Engine::loop_claims_to_node(std::size_t e) {
    for (Action& a : actions_)
        if (a.claim.kind == Claim::Kind::Loop && a.claim.edge == e) a.claim = Claim{Claim::Kind::Node, a.claim.node, false, 0};
}

// Finishing reports whether the action had been claimed at that moment.
template <class Pred>
bool Engine::finish_where(Pred pred) {
    bool any = false;
    std::vector<Action> kept;
    kept.reserve(actions_.size());
    for (Action& a : actions_) {
        if (pred(a)) {
            emit(ActionDone{a.key, a.claim.kind != Claim::Kind::None});
            any = true;
        } else {
            kept.push_back(std::move(a));
        }
    }
    actions_.swap(kept);
    return any;
}

void Engine::finish_claimed_for_node(std::size_t node) {
    if (actions_.empty()) return;
    finish_where([node](const Action& a) { return a.claim.kind != Claim::Kind::None && a.claim.node == node; });
}

void Engine::finish_claimed_by_node_only(std::size_t node) {
    if (actions_.empty()) return;
    finish_where([node](const Action& a) { return a.claim.kind == Claim::Kind::Node && a.claim.node == node; });
}

void Engine::finish_claimed_by_loop(std::size_t e) {
    if (actions_.empty()) return;
    finish_where([e](const Action& a) { return a.claim.kind == Claim::Kind::Loop && a.claim.edge == e; });
}

bool Engine::finish_unclaimed() {
    if (actions_.empty()) return false;
    return finish_where([](const Action& a) { return a.claim.kind == Claim::Kind::None; });
}

void Engine::settle() {
    if (actions_.empty() || !node_) return;
    // An unclaimed action stays while something that may still fire reads it.
    std::vector<std::string> wanted;
    if (pending_) wanted = referenced_keys(pending_->edge);
    for (const std::size_t loop : graph_->links[*node_].loops) {
        if (!edge(loop).is_conditional()) continue;
        for (std::string& k : referenced_keys(loop))
            if (std::find(wanted.begin(), wanted.end(), k) == wanted.end()) wanted.push_back(std::move(k));
    }
    finish_where(
        [&wanted](const Action& a) {
            return a.claim.kind == Claim::Kind::None && std::find(wanted.begin(), wanted.end(), a.key) == wanted.end();
        });
}

}  // namespace torva::engine
