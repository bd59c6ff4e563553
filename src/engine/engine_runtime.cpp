// Entering nodes, choosing and playing loops, transitions, and what happens
// when a clip ends or fails.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/numbers.h"

namespace torva::engine {

bool Engine::transition_playing() const noexcept { return clip_ && clip_->mode == ClipMode::Transition; }

// Uses the speed in effect now, so the answer can differ from the edge's nominal length.
std::uint64_t Engine::clip_length(std::size_t e) const { return clip_length_ms(edge(e).duration, effective_speed(e)); }

// Arrives at a node and either leaves again at once or starts something to show. An edge without a
// clip calls back into this method, so a ring of such edges would recurse without end; the hop
// count stops it at the 33rd entry within 1000 ms.
void Engine::enter(std::size_t node) {
    if (now_ms_ - hop_window_ms_ < 1000) {
        // Stops at the maximum, since wrapping to zero would lift the guard.
        if (hops_ != UINT32_MAX) ++hops_;
    } else {
        hops_ = 1;
        hop_window_ms_ = now_ms_;
    }
    set_node(node);
    if (hop_guard()) {
        // A true result from evaluate means another node or clip has already been set up by the
        // nested calls, so nothing more may be done for this one.
        emit(Problem{"clipless_cycle", graph_->nodes[node]});
    } else if (evaluate(Mode::Arrival)) {
        return;
    }
    actions_.release_bound_except(node);
    settle();
    // No clip has completed here, so the default loop is chosen without a random draw unless a
    // conditional loop holds.
    const auto loop = choose_loop(std::nullopt);
    if (loop)
        play_loop(*loop, true);
    else
        play_hold(1000);
}

void Engine::set_node(std::size_t node) {
    node_ = node;
    loop_count_ = 0;
    node_entered_ms_ = now_ms_;
    // Forgotten so that loop_fallback cannot return to a loop of the node just left.
    previous_loop_.reset();
    clip_.reset();
    pending_.reset();
    emit(NodeEntered{graph_->nodes[node]});
    if (looping_sound_count_ > 0) {
        std::fill(looping_sounds_.begin(), looping_sounds_.end(), false);
        looping_sound_count_ = 0;
        emit(StopSounds{true});
    }
    preload_for(node);
}

// Asks for clips in the order they are listed: first hops towards any-state targets, the node's
// own transitions, conditional loops, then the other loops. Each is asked for once. The default
// loop is left out of the last group; start_transition asks for it ahead of arrival.
void Engine::preload_for(std::size_t node) {
    std::vector<std::size_t> asked;
    const auto ask = [&](std::size_t e) {
        if (std::find(asked.begin(), asked.end(), e) != asked.end()) return;
        asked.push_back(e);
        emit(Preload{edge(e).id});
    };
    for (const std::size_t a : graph_->conditional_any_state) {
        if (edge(a).target == node) continue;
        if (const auto first = route(node, edge(a).target)) ask(*first);
    }
    const NodeLinks& links = graph_->links[node];
    for (const std::size_t e : links.preload_transitions) ask(e);
    for (const bool conditional : {true, false})
        for (const std::size_t e : links.loops)
            if (e != links.default_loop && edge(e).is_conditional() == conditional) ask(e);
}

// A conditional loop that holds comes first and is claimed on the spot. Otherwise the default loop
// plays, and a variant gets a chance only when the default has just completed, so variants do not
// follow each other directly.
std::optional<std::size_t> Engine::choose_loop(std::optional<std::size_t> completed_clip) {
    const NodeLinks& links = graph_->links[*node_];
    for (const std::size_t e : links.loops) {
        if (edge(e).is_conditional() && edge_holds(e)) {
            claim_for_loop(e, *node_);
            return e;
        }
    }
    if (!links.default_loop) return std::nullopt;
    const std::size_t default_loop = *links.default_loop;
    if (completed_clip != default_loop) return default_loop;

    std::vector<std::size_t> others;
    for (const std::size_t e : links.unconditional_loops)
        if (e != default_loop) others.push_back(e);
    if (others.empty()) return default_loop;
    const double r = next_random(rng_state_);
    if (!(r < 1.0 / 3.0)) return default_loop;

    // Never the same variant twice in a row while another one exists.
    std::vector<std::size_t> choices;
    for (const std::size_t e : others)
        if (e != last_variant_[*node_]) choices.push_back(e);
    if (choices.empty()) choices = others;
    const double count = static_cast<double>(choices.size());
    // r is below one third here, so r * 3 spreads over 0 to 1 and serves as a second draw. With
    // two choices and r = 0.2, the product is 1.2 and index 1 is taken. The min guards against
    // rounding up to the size.
    const auto index = std::min(static_cast<std::size_t>(std::floor(count * r * 3.0)), choices.size() - 1);
    last_variant_[*node_] = choices[index];
    return choices[index];
}

// loop_fallback passes false because it has already checked the loop it returns to.
void Engine::play_loop(std::size_t e, bool check_failed) {
    if (check_failed && failed_[e]) {
        emit(Problem{"clip_failed", edge(e).id});
        loop_fallback(e);
        return;
    }
    const double speed = effective_speed(e);
    clip_ = ClipRecord{ClipKind::Clip, e, now_ms_, clip_length_ms(edge(e).duration, speed), false, ClipMode::Loop};
    emit(PlayClip{edge(e).id, speed, false});
    switch (edge(e).sound) {
        case SoundKind::None:
            break;
        case SoundKind::Once:
            emit(PlaySound{edge(e).id});
            break;
        case SoundKind::Looping:
            // A looping sound carries on across repeats of its clip, so it is asked for once until
            // the flags are cleared.
            if (!looping_sounds_[e]) {
                emit(PlaySound{edge(e).id});
                looping_sounds_[e] = true;
                ++looping_sound_count_;
            }
            break;
    }
}

void Engine::play_hold(std::uint64_t length_ms) {
    // The minimum of 1000 ms keeps a zero-length hold from ending at the instant it began, over
    // and over.
    clip_ = ClipRecord{ClipKind::Hold, 0, now_ms_, std::max<std::uint64_t>(length_ms, 1000), true, ClipMode::Hold};
    emit(Hold{graph_->nodes[*node_]});
}

// Returns to the last loop completed in this node unless that one has failed too, and otherwise
// holds for as long as the failed clip would have lasted. True means it holds, which tells
// clip_failure to evaluate again.
bool Engine::loop_fallback(std::size_t failed_edge) {
    actions_.loop_claims_to_node(failed_edge);
    if (previous_loop_ && !failed_[*previous_loop_]) {
        play_loop(*previous_loop_, false);
        return false;
    }
    play_hold(clip_length(failed_edge));
    return true;
}

void Engine::start_transition(std::size_t e) {
    const Edge& x = edge(e);
    // With nothing to play, the move still takes place: the problem is reported and the target
    // entered at once.
    if (!x.has_clip || failed_[e]) {
        emit(Problem{"clip_failed", x.id});
        enter(x.target);
        return;
    }
    emit(StopSounds{false});
    std::fill(looping_sounds_.begin(), looping_sounds_.end(), false);
    looping_sound_count_ = 0;
    const double speed = effective_speed(e);
    clip_ = ClipRecord{ClipKind::Clip, e, now_ms_, clip_length_ms(x.duration, speed), false, ClipMode::Transition};
    emit(PlayClip{x.id, speed, true});
    if (x.sound != SoundKind::None) {
        emit(PlaySound{x.id});
        if (x.sound == SoundKind::Looping) {
            // Flagged so that set_node stops the sound on arrival.
            looping_sounds_[e] = true;
            ++looping_sound_count_;
        }
    }
    if (const auto next = graph_->links[x.target].default_loop) emit(Preload{edge(*next).id});
}

void Engine::clip_end() {
    // Copied, because the calls below replace or clear clip_.
    const ClipRecord ended = *clip_;
    if (ended.mode == ClipMode::Transition) {
        enter(edge(ended.edge).target);
        return;
    }
    if (loop_count_ != UINT32_MAX) ++loop_count_;
    std::optional<std::size_t> completed;
    if (ended.kind == ClipKind::Clip) {
        previous_loop_ = ended.edge;
        completed = ended.edge;
    }
    // Evaluated again after each step that finishes actions, as that may change which edges hold.
    // Once one fires, the node or clip is no longer the one that ended, so the method must return.
    if (evaluate(Mode::End)) return;
    actions_.finish_claimed_by_node_only(*node_, events_);
    if (completed) actions_.finish_claimed_by_loop(*completed, events_);
    if (evaluate(Mode::End)) return;
    // Chosen before the unclaimed actions are finished, so that the loop can claim its own first.
    const auto next = choose_loop(completed);
    if (actions_.finish_unclaimed(events_) && evaluate(Mode::End)) return;
    if (next)
        play_loop(*next, true);
    else
        play_hold(1000);
}

// Expects the caller to have set failed_ for the edge. A failed transition still reaches its
// target, a failed loop falls back, and a hold ignores the report.
void Engine::clip_failure(std::size_t e, const char* code) {
    if (!clip_) return;
    if (clip_->mode == ClipMode::Transition) {
        emit(Problem{code, edge(e).id});
        enter(edge(e).target);
    } else if (clip_->mode == ClipMode::Loop) {
        emit(Problem{code, edge(e).id});
        if (loop_fallback(e)) evaluate(Mode::Input);
    }
}

void Engine::restart() {
    if (node_) actions_.finish_claimed_for_node(*node_, events_);
    actions_.release_all();
    // The best-ranked any-state edge that holds decides where to begin, and its target is entered
    // directly with no clip; failing that, the initial node is used.
    for (const std::size_t a : graph_->conditional_any_state) {
        if (edge_holds(a)) {
            claim_for_node(a, edge(a).target, false);
            enter(edge(a).target);
            return;
        }
    }
    enter(graph_->initial_node);
}

}  // namespace torva::engine
