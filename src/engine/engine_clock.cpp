// The engine's clock: deadlines, and moving time forward to the caller's.
#include <algorithm>

#include "engine/engine.h"
#include "engine/numbers.h"

namespace torva::engine {

// Written as a difference so that the guard still holds at the very end of
// the clock, where the sum with the window would saturate.
bool Engine::hop_guard() const noexcept { return hops_ > 32 && now_ms_ - hop_window_ms_ < 1000; }

// Works the deadline out afresh from the current state on each call, so there is no stored timer
// to cancel when a clip or node changes. Ties go to the kind considered first, because a later one
// has to be strictly earlier to win.
std::optional<Engine::Deadline> Engine::earliest_deadline() const {
    std::optional<Deadline> best;
    const auto consider = [&best](std::optional<std::uint64_t> at, DeadlineKind kind) {
        if (at && (!best || *at < best->at)) best = Deadline{*at, kind};
    };
    if (!clip_) return best;
    const ClipRecord& c = *clip_;
    if (c.kind == ClipKind::Hold) {
        consider(add_checked(c.start_ms, c.length_ms), DeadlineKind::HoldEnd);
    } else if (c.started) {
        // A started clip gets 1000 ms beyond its length for the end report to arrive: started at
        // 5000 with length 3000, it is given up at 9000.
        const auto end = add_checked(c.start_ms, c.length_ms);
        consider(end ? add_checked(*end, 1000) : std::nullopt, DeadlineKind::MissingEnd);
    } else {
        // Until ClipStarted arrives, start_ms is the time the clip was asked for, so this allows
        // 10000 ms from the request.
        consider(add_checked(c.start_ms, 10000), DeadlineKind::StartTimeout);
    }
    if (c.mode != ClipMode::Transition && node_) {
        const std::uint64_t elapsed = now_ms_ - node_entered_ms_;
        for (const auto* offsets : {&graph_->links[*node_].node_time_offsets, &graph_->any_state_offsets}) {
            // Picks the first offset strictly past elapsed, which needs the sorted lists made at
            // load. With 500 ms elapsed and offsets 500 and 501 the answer is 501, so an offset
            // already reached does not come up again.
            const auto next = std::upper_bound(offsets->begin(), offsets->end(), elapsed);
            if (next == offsets->end()) continue;
            const std::uint64_t at = add_saturating(node_entered_ms_, *next);
            // A saturated sum can equal the present time; letting it through would keep advance
            // looping on a deadline that time cannot pass.
            if (at > now_ms_) consider(at, DeadlineKind::Reevaluate);
        }
        // evaluate refuses to act while the guard holds, so wake up at the moment the window runs
        // out and try again.
        if (hop_guard()) consider(add_checked(hop_window_ms_, 1000), DeadlineKind::Reevaluate);
    }
    return best;
}

// Handles deadlines one at a time and asks again after each, since acting on one can replace the
// clip or the node. With including false, a deadline exactly at the target time stays due and the
// clock is not moved up to that time.
void Engine::advance(std::uint64_t to, bool including) {
    for (;;) {
        const auto d = earliest_deadline();
        if (!d || d->at > to || (!including && d->at == to)) break;
        now_ms_ = std::max(now_ms_, d->at);
        act_on(*d);
    }
    if (including) now_ms_ = std::max(now_ms_, to);
}

void Engine::act_on(const Deadline& deadline) {
    switch (deadline.kind) {
        // The clip kinds of deadline arise only while clip_ is set, which is why the cases below
        // may dereference it.
        case DeadlineKind::HoldEnd:
            clip_end();
            break;
        case DeadlineKind::MissingEnd:
            emit(Problem{"missing_end", edge(clip_->edge).id});
            clip_end();
            break;
        case DeadlineKind::StartTimeout: {
            const std::size_t e = clip_->edge;
            // Marked before the failure is handled, so that the fallback does not pick this same
            // edge again.
            failed_[e] = true;
            clip_failure(e, "clip_timeout");
            break;
        }
        case DeadlineKind::Reevaluate:
            evaluate(Mode::Input);
            break;
    }
}

std::optional<std::uint64_t> Engine::next_deadline() const {
    const auto d = earliest_deadline();
    if (!d) return std::nullopt;
    return d->at;
}

// An xorshift step, so the state must not be zero: zero maps to itself and would give 0.0 for
// ever.
double next_random(std::uint64_t& state) noexcept {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const std::uint64_t output = state * 0x2545F4914F6CDD1Dull;
    // Keeps the top 53 bits, as many as a double holds exactly, so the result is at least 0 and
    // strictly below 1.
    return static_cast<double>(output >> 11) * 0x1.0p-53;
}

}  // namespace torva::engine
