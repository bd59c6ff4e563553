// Deciding which edge fires: evaluation, selection, routing and taking.
#include <algorithm>

#include "engine/engine.h"

namespace torva::engine {

bool Engine::evaluate(Mode mode) {
    if (!node_) return false;
    if (hop_guard()) {
        pending_.reset();
        return false;
    }
    if (transition_playing()) {
        pending_.reset();
        if (mode != Mode::Input) return false;
        const auto s = select();
        if (s && s->interrupting && (edge(s->edge).is_any_state() || s->clip_edge != clip_->edge)) {
            emit(StopClip{edge(clip_->edge).id});
            take(*s, true);
            return true;
        }
        return false;
    }
    if (const auto s = select()) {
        const bool conditional = edge(s->edge).is_conditional();
        bool fire = false;
        switch (mode) {
            case Mode::Input:
                fire = s->interrupting || (conditional && clip_ && clip_->kind == ClipKind::Hold);
                break;
            case Mode::Arrival:
                fire = conditional;
                break;
            case Mode::End:
                fire = true;
                break;
        }
        if (fire) {
            take(*s, false);
            return true;
        }
        pending_ = *s;
    } else {
        pending_.reset();
    }
    settle();
    if (mode == Mode::Input) react();
    return false;
}

std::optional<Engine::Selection> Engine::select() const {
    // The node's own transitions and the any-state edges, both kept best
    // first, walked as one list.
    const auto& own = graph_->links[*node_].transitions;
    const auto& any = graph_->conditional_any_state;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < own.size() || j < any.size()) {
        const bool take_own = j == any.size() || (i < own.size() && ranks_before(edge(own[i]), own[i], edge(any[j]), any[j]));
        const std::size_t c = take_own ? own[i++] : any[j++];
        if (!edge_holds(c)) continue;
        const Edge& x = edge(c);
        if (!x.is_any_state()) return Selection{c, c, false, interrupting(c)};
        if (x.target == *node_) return std::nullopt;
        if (interrupting(c)) return Selection{c, c, false, true};
        if (const auto first = route(*node_, x.target)) return Selection{c, *first, true, false};
    }
    return std::nullopt;
}

std::optional<std::size_t> Engine::route(std::size_t from, std::size_t to) const {
    const RouteShape& shape = route_shape(from, to);
    if (shape.direct) return shape.direct;
    // Among the first hops that lead there, prefer one that may fire now.
    for (const std::size_t e : shape.first_hops)
        if (edge_holds(e)) return e;
    if (!shape.first_hops.empty()) return shape.first_hops.front();
    return std::nullopt;
}

const Engine::RouteShape& Engine::route_shape(std::size_t from, std::size_t to) const {
    const Graph& g = *graph_;
    const std::uint64_t memo_key = static_cast<std::uint64_t>(from) * g.nodes.size() + to;
    if (const auto it = routes_.find(memo_key); it != routes_.end()) return it->second;

    RouteShape shape;
    const auto& leaving = g.links[from].clip_transitions;
    std::vector<std::size_t> direct;
    for (const std::size_t e : leaving)
        if (edge(e).target == to) direct.push_back(e);
    if (!direct.empty()) {
        shape.direct = *std::min_element(direct.begin(), direct.end(), [this](std::size_t a, std::size_t b) {
            const Edge& x = edge(a);
            const Edge& y = edge(b);
            if (x.priority != y.priority) return x.priority > y.priority;
            if (x.nominal_ms != y.nominal_ms) return x.nominal_ms < y.nominal_ms;
            return x.id < y.id;
        });
    } else if (from != to) {
        // One search backwards from the target, never through the start,
        // gives every first hop its number of further hops.
        constexpr std::uint32_t unreached = UINT32_MAX;
        std::vector<std::uint32_t> hops_to(g.nodes.size(), unreached);
        std::vector<std::size_t> queue{to};
        hops_to[to] = 0;
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::size_t node = queue[head];
            for (const std::size_t f : g.links[node].clip_arrivals) {
                const std::size_t before = *edge(f).source;
                if (before == from || hops_to[before] != unreached) continue;
                hops_to[before] = hops_to[node] + 1;
                queue.push_back(before);
            }
        }
        std::vector<std::pair<std::size_t, std::uint32_t>> kept;  // first hop, further hops
        for (const std::size_t e : leaving)
            if (hops_to[edge(e).target] != unreached) kept.emplace_back(e, hops_to[edge(e).target]);
        std::sort(kept.begin(), kept.end(), [this](const auto& a, const auto& b) {
            const Edge& x = edge(a.first);
            const Edge& y = edge(b.first);
            if (x.priority != y.priority) return x.priority > y.priority;
            if (a.second != b.second) return a.second < b.second;
            if (x.nominal_ms != y.nominal_ms) return x.nominal_ms < y.nominal_ms;
            return x.id < y.id;
        });
        for (const auto& [e, hops] : kept) shape.first_hops.push_back(e);
    }
    // The shapes are a cache: bounded, so that a long run over a large graph
    // cannot make it grow without end.
    if (routes_.size() >= max_remembered_routes) routes_.clear();
    return routes_.emplace(memo_key, std::move(shape)).first->second;
}

void Engine::take(const Selection& s, bool interrupts_transition) {
    const std::size_t target = edge(s.edge).target;
    finish_claimed_for_node(*node_);
    if (interrupts_transition)
        release_all_except(target);
    else
        release_bound_except(target);
    claim_for_node(s.edge, target, s.routed);
    pending_.reset();
    finish_unclaimed();
    if (s.interrupting && edge(s.edge).is_any_state()) {
        enter(target);
        return;
    }
    start_transition(s.clip_edge);
}

void Engine::react() {
    if (!clip_ || clip_->mode == ClipMode::Transition) return;
    for (const std::size_t e : graph_->links[*node_].loops) {
        if (!edge(e).is_conditional()) continue;
        const auto groups = satisfied_groups(e);
        if (groups.empty()) continue;
        bool active = false;
        for (const ConditionGroup* g : groups)
            for (const Condition& c : *g) active = active || key_active(c.key);
        if (!active) return;
        if (clip_->kind == ClipKind::Clip && clip_->edge == e) return;
        if (clip_->kind == ClipKind::Clip) finish_claimed_by_loop(clip_->edge);
        claim_for_loop(e, *node_);
        play_loop(e, true);
        return;
    }
}

}  // namespace torva::engine
