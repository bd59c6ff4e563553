// The engine's side of the actions: the keys an edge reads decide what it
// claims, and what may still fire decides which unclaimed ones stay.
#include <algorithm>

#include "engine/engine.h"

namespace torva::engine {

void Engine::claim_for_node(std::size_t e, std::size_t node, bool bound) {
    if (actions_.empty()) return;
    actions_.claim_for_node(referenced_keys(e), node, bound);
}

void Engine::claim_for_loop(std::size_t e, std::size_t node) {
    if (actions_.empty()) return;
    actions_.claim_for_loop(referenced_keys(e), e, node);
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
    actions_.finish_unwanted(wanted, events_);
}

}  // namespace torva::engine
