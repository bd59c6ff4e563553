// Engine::handle and the commands that are not about inputs.
#include <algorithm>

#include "core/overload.h"
#include "engine/engine.h"

namespace torva::engine {

// The other methods append to events_ as they run, so the returned list is in the order things
// happened, with events from deadlines passed on the way ahead of those of the command itself.
std::vector<EngineEvent> Engine::handle(const EngineCommand& command, std::uint64_t now, std::uint64_t generation) {
    events_.clear();
    apply(command, now, generation);
    std::vector<EngineEvent> out;
    out.swap(events_);
    return out;
}

// Time moves first and the command acts second, so deadlines already due are settled against the
// state as it was before the command. The generation matters to ClipStarted alone.
void Engine::apply(const EngineCommand& command, std::uint64_t now, std::uint64_t generation) {
    // Clip reports give way to a deadline that falls exactly on their time:
    // the report is the fresher news.
    const auto report_time = [this, now] {
        // An exclusive advance can leave the clock short of now, hence the second step. If a
        // missing-end deadline and a ClipEnded both fall on 9000, the clip ends normally and no
        // problem is emitted.
        advance(now, false);
        now_ms_ = std::max(now_ms_, now);
    };
    const auto current_clip_is = [this](const std::string& id) {
        // A hold stores edge 0 as a filler, so the kind has to be checked before the edge's id
        // means anything.
        return clip_ && clip_->kind == ClipKind::Clip && edge(clip_->edge).id == id;
    };
    std::visit(Overload{
                   [&](const SetInput& c) {
                       advance(now, true);
                       on_set_input(c);
                   },
                   [&](const Act& c) {
                       advance(now, true);
                       act(resolve(c.name), c.interrupt);
                   },
                   [&](const Reset&) {
                       advance(now, true);
                       // restart tests any-state conditions before it enters a node, so the inputs
                       // and the per-node state go back to their beginnings first.
                       reset_inputs();
                       // Without a node, restart skips finishing the actions claimed for the old
                       // one and goes straight to releasing them all.
                       node_.reset();
                       clip_.reset();
                       pending_.reset();
                       loop_count_ = 0;
                       node_entered_ms_ = now_ms_;
                       restart();
                   },
                   [&](const Start& c) {
                       advance(c.at_zero ? 0 : now, true);
                       // Has to come before restart, which replaces clip_ and with it the id to
                       // stop. A loop or hold gets no such event.
                       if (transition_playing()) emit(StopClip{edge(clip_->edge).id});
                       restart();
                   },
                   [&](const Tick&) { advance(now, true); },
                   [&](const ClipStarted& c) {
                       if (c.generation != generation) return;  // a report about an older request
                       report_time();
                       if (current_clip_is(c.edge) && !clip_->started) {
                           clip_->started = true;
                           // Moves the start from the request to the real beginning, which also
                           // swaps the start timeout for the missing-end deadline. Asked for at
                           // 1000, started at 1400 and 3000 long, the clip is now due by 5400. A
                           // repeated report changes nothing.
                           clip_->start_ms = now_ms_;
                       }
                   },
                   [&](const ClipEnded& c) {
                       report_time();
                       if (current_clip_is(c.edge) && clip_->mode != ClipMode::Hold) clip_end();
                   },
                   [&](const ClipFailed& c) {
                       report_time();
                       const auto it = graph_->edge_index.find(c.edge);
                       if (it == graph_->edge_index.end()) return;
                       // Recorded even when another clip is playing, so that a later attempt to
                       // play this edge goes to its fallback at once.
                       failed_[it->second] = true;
                       if (current_clip_is(c.edge)) clip_failure(it->second, "clip_failed");
                   },
                   [&](const Pose& c) {
                       advance(now, true);
                       on_pose(c);
                   },
                   [&](const Preview& c) {
                       advance(now, true);
                       on_preview(c);
                   },
               },
               command);
}

// Jumps to a node through set_node and not enter, so the move is not counted as a hop and no
// arrival evaluation runs. The default loop or a hold starts first, and the closing evaluate may
// then leave or switch loops.
void Engine::on_pose(const Pose& command) {
    const auto it = graph_->node_index.find(command.node);
    if (it == graph_->node_index.end()) {
        emit(Problem{"unknown_pose", command.node});
        return;
    }
    if (transition_playing()) emit(StopClip{edge(clip_->edge).id});
    actions_.clear();
    set_node(it->second);
    if (const auto loop = graph_->links[it->second].default_loop)
        play_loop(*loop, true);
    else
        play_hold(1000);
    evaluate(Mode::Input);
}

// Plays a transition on request without testing its conditions. The edge must leave the current
// node, and a loop or hold must be showing; during a transition the request is refused.
void Engine::on_preview(const Preview& command) {
    const auto it = graph_->edge_index.find(command.edge);
    const bool allowed = it != graph_->edge_index.end() && node_ && edge(it->second).is_transition() &&
                         edge(it->second).source == node_ && clip_ && clip_->mode != ClipMode::Transition;
    if (!allowed) {
        emit(Problem{"preview_refused", command.edge});
        return;
    }
    if (hop_guard()) {
        emit(Problem{"clipless_cycle", graph_->nodes[*node_]});
        return;
    }
    // Finishes actions as take does, but claims none for the target, since no condition chose this
    // edge.
    actions_.finish_claimed_for_node(*node_, events_);
    pending_.reset();
    start_transition(it->second);
}

std::optional<Showing> Engine::showing() const {
    if (!clip_ || !node_) return std::nullopt;
    Showing s;
    s.kind = clip_->kind;
    if (clip_->kind == ClipKind::Clip) s.edge = edge(clip_->edge).id;
    // During a transition this is still the node being left; node_ changes when the clip ends and
    // the target is entered.
    s.node = graph_->nodes[*node_];
    return s;
}

std::optional<std::string> Engine::next_clip() const {
    if (!pending_) return std::nullopt;
    // For a routed selection this is the first hop, the clip that would really play, and not the
    // any-state edge that was selected.
    return edge(pending_->clip_edge).id;
}

const char* event_name(const EngineEvent& event) noexcept {
    return std::visit([](const auto& e) { return std::decay_t<decltype(e)>::type_name; }, event);
}

const char* command_name(const EngineCommand& command) noexcept {
    return std::visit([](const auto& c) { return std::decay_t<decltype(c)>::type_name; }, command);
}

}  // namespace torva::engine
