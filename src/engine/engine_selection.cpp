// Deciding which edge fires: evaluation, selection, routing and taking.
#include <algorithm>

#include "engine/engine.h"

namespace torva::engine {

// Returns true when an edge was taken. The node or clip may then have changed, so callers must
// drop what they were doing. The mode says how readily an edge may fire: during a loop, an input
// fires only an interrupting edge.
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
        // An ordinary transition whose clip is already playing is not started over by its own
        // condition.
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
                // A hold has no clip worth finishing, so a conditional edge need not wait for its
                // end.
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
        // Kept for next_clip to report. It is not a promise, since the evaluation at the end of
        // the clip selects afresh.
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
        // The engine is already where this edge leads, so it settles the matter and shuts out
        // everything ranked below it.
        if (x.target == *node_) return std::nullopt;
        if (interrupting(c)) return Selection{c, c, false, true};
        // A waiting any-state edge goes by way of real transitions: the first hop supplies the
        // clip, while the edge itself is kept as the reason. With no route, the walk moves on to
        // the next candidate.
        if (const auto first = route(*node_, x.target)) return Selection{c, *first, true, false};
    }
    return std::nullopt;
}

// A direct edge is used without testing its conditions. If no first hop holds at present, the
// first one listed is still returned, so the result is empty only when no path exists.
std::optional<std::size_t> Engine::route(std::size_t from, std::size_t to) const {
    const RouteShape& shape = routes_.shape(*graph_, from, to);
    if (shape.direct) return shape.direct;
    // Among the first hops that lead there, prefer one that may fire now.
    for (const std::size_t e : shape.first_hops)
        if (edge_holds(e)) return e;
    if (!shape.first_hops.empty()) return shape.first_hops.front();
    return std::nullopt;
}

// Hands the actions over before moving, while node_ is still the node being left. Claims go to the
// target of the selected edge, even when the first clip merely leads to a node on the way.
void Engine::take(const Selection& s, bool interrupts_transition) {
    const std::size_t target = edge(s.edge).target;
    actions_.finish_claimed_for_node(*node_, events_);
    if (interrupts_transition)
        actions_.release_all_except(target);
    else
        actions_.release_bound_except(target);
    claim_for_node(s.edge, target, s.routed);
    // s is read again below, so it must not refer to pending_ itself.
    pending_.reset();
    // Comes after the claim, so that the actions which caused this move are not finished as
    // unclaimed.
    actions_.finish_unclaimed(events_);
    // An interrupting any-state edge plays no clip; its target is entered at once.
    if (s.interrupting && edge(s.edge).is_any_state()) {
        enter(target);
        return;
    }
    start_transition(s.clip_edge);
}

// Lets an input switch loops in mid-clip. The first conditional loop whose conditions hold decides
// alone: if none of its keys is active, or it is already playing, later loops are not tried.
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
        // Finishes what the old loop had claimed while clip_ still names it; play_loop overwrites
        // the record.
        if (clip_->kind == ClipKind::Clip) actions_.finish_claimed_by_loop(clip_->edge, events_);
        claim_for_loop(e, *node_);
        play_loop(e, true);
        return;
    }
}

}  // namespace torva::engine
