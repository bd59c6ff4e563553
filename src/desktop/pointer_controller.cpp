/*
 * Turns gestures and elapsed time into engine commands, and the player's notices back into state.
 * Gestures and due checks send inputs or fire an action; one action is pending at a time, until a
 * matching notice or its time-out ends it and a new idle time is drawn. Delayed steps wait as
 * checks that run carries out, and next_time tells when to call it again. What happened is
 * collected as notes for the caller to take. All calls share one clock, passed in as now.
 */
#include "desktop/pointer_controller.h"

#include <algorithm>
#include <cmath>

#include "core/overload.h"
#include "desktop/idle_candidates.h"
#include "desktop/next_random.h"

namespace torva::desktop {

namespace {

constexpr const char* hover_input = "behavior::pointerHover";
constexpr const char* held_input = "behavior::heldContact";
constexpr double action_time_out = 60.0;
constexpr double invitation_after_first_clip = 2.5;
constexpr double invitation_length = 6.0;
constexpr double intro_after_first_clip = 1.5;
constexpr double intro_retry_after = 8.0;
constexpr unsigned intro_retries_at_most = 6;
// An interval of zero or negative seconds would make the timetable due again
// at once, forever; one second keeps the loop asleep between idle moments.
constexpr double shortest_idle_delay = 1.0;

// True for text "a::wave" and name "wave", but not for "xwave" or for two equal strings. The size
// test keeps the start of the compare within the text.
bool ends_with_scoped(const std::string& text, const std::string& name) {
    return text.size() >= name.size() + 2 && text.ends_with(name) &&
           text.compare(text.size() - name.size() - 2, 2, "::") == 0;
}

}  // namespace

ControllerSetup controller_setup(const Character& character, const Settings& settings, bool self_installed) {
    return {character.idle_every, character.first_carry, character.intro, self_installed, settings.intro_played,
            settings.first_carry_played};
}

// The lowest bit is set because an xorshift state of 0 would stay 0.
PointerController::PointerController(ControllerSetup setup, PlayerSeam& player, std::uint64_t seed, double now)
    : setup_(std::move(setup)), player_(player), random_(seed | 1) {
    schedule_idle(now);
}

void PointerController::send_hover(double value) {
    player_.send(engine::SetInput{hover_input, value != 0.0, false});
}

// A repeated call with the same state does nothing, so hover_since_ keeps the real start. A real
// change also cancels a running invitation, whose end check then finds invited_ false and leaves
// the input alone.
void PointerController::hover(double now, bool on) {
    if (on == hovering_) return;
    hovering_ = on;
    invited_ = false;
    if (on) {
        hover_since_ = now;
        send_hover(1);
        idle_due_.reset();
    } else {
        notes_.push_back(note::Interaction{"hover", now - hover_since_});
        send_hover(0);
        schedule_idle(now);
    }
}

void PointerController::hold(double now, bool on) {
    if (on) {
        held_since_ = now;
        held_ = true;
        player_.send(engine::SetInput{held_input, true, true});
        idle_due_.reset();
        return;
    }
    // Remembered before the flag is cleared, so a release without a hold gives neither a note nor
    // the first-carry action.
    const bool was_held = held_;
    if (was_held) notes_.push_back(note::Interaction{"grab", now - held_since_});
    held_ = false;
    player_.send(engine::SetInput{held_input, false, false});
    // Must come before the first-carry action: fire clears the idle time again, while the opposite
    // order would leave one running beside the pending action.
    schedule_idle(now);
    if (was_held && setup_.first_carry && !setup_.first_carry_played) {
        setup_.first_carry_played = true;
        notes_.push_back(note::FirstCarryFired{});
        fire(now, *setup_.first_carry);
    }
}

// Replaces an action still pending. The sequence is raised before the check is added, so the check
// carries the new number and time-outs of earlier actions no longer match: fired at 100 as number
// 5, the action is ended at 160 only if the number is still 5.
void PointerController::fire(double now, const std::string& action) {
    idle_due_.reset();
    ++sequence_;
    pending_ = action;
    last_action_ = action;
    player_.send(engine::Act{action, false});
    add_check(now + action_time_out, CheckKind::ActionTimeOut);
}

// intro_started_ stays set until the intro's clip is reported, so a second call in between returns
// false even if the action itself has already ended.
bool PointerController::start_intro(double now) {
    if (!setup_.intro || intro_started_ || setup_.intro_played) return false;
    intro_started_ = true;
    fire(now, *setup_.intro);
    return true;
}

void PointerController::action_ended(double now) {
    if (!pending_) return;
    pending_.reset();
    // Makes the ended action's own time-out check stale, so it cannot end a later one.
    ++sequence_;
    schedule_idle(now);
}

void PointerController::schedule_idle(double now) {
    if (!setup_.idle_every) {
        idle_due_.reset();
        return;
    }
    const auto [lo, hi] = *setup_.idle_every;
    // Uniform between the two bounds: 20 to 40 s with a random 0.25 gives 25 s.
    double delay = lo + (hi - lo) * next_random(random_);
    if (!(delay >= shortest_idle_delay)) delay = shortest_idle_delay;  // also NaN
    idle_due_ = now + delay;
}

void PointerController::handle_notices(double now, const std::vector<player::Notice>& notices) {
    for (const player::Notice& n : notices) {
        std::visit(Overload{
                       [&](const player::Clip& c) { on_clip(now, c.clip); },
                       [&](const player::ReactionDone& d) { on_reaction_done(now, d); },
                       [&](const player::Error& e) { on_error(now, e); },
                       [](const player::Pose&) {},
                       [](const player::Movement&) {},
                   },
                   n);
    }
}

void PointerController::on_clip(double now, const std::string& clip) {
    if (intro_started_ && clip == "intro") {
        intro_started_ = false;
        setup_.intro_played = true;
        notes_.push_back(note::IntroShown{});
    }
    // The first clip of any name starts the timetable once; later clips stop here.
    if (first_display_noted_) return;
    first_display_noted_ = true;
    notes_.push_back(note::FirstDisplayed{});
    if (setup_.self_installed) {
        add_check(now + invitation_after_first_clip, CheckKind::InviteHover);
    } else if (setup_.intro) {
        add_check(now + intro_after_first_clip, CheckKind::StartIntro);
    }
}

void PointerController::on_reaction_done(double now, const player::ReactionDone& done) {
    if (!pending_) return;
    const std::string& p = *pending_;
    // Either side may carry a scope the other lacks, so "a::wave" matches "wave" in both
    // directions.
    if (done.name != p && !ends_with_scoped(done.name, p) && !ends_with_scoped(p, done.name)) return;
    // p refers into pending_, so the note must be made before action_ended resets it.
    if (done.used) notes_.push_back(note::ActionUsed{p});
    action_ended(now);
}

void PointerController::on_error(double now, const player::Error& error) {
    // intro_started_ is still set here, which is why the retry check fires the intro directly
    // instead of calling start_intro. After the sixth retry a time-out is only noted.
    if (intro_started_ && error.code == "clip_timeout" && error.detail == "intro" &&
        intro_retries_ < intro_retries_at_most) {
        ++intro_retries_;
        add_check(now + intro_retry_after, CheckKind::RetryIntro);
    }
    notes_.push_back(note::PlayerError{error.code, error.detail});
}

void PointerController::act_on(double now, const ScheduledCheck& check) {
    switch (check.kind) {
        case CheckKind::ActionTimeOut:
            if (check.sequence == sequence_) action_ended(now);
            break;
        case CheckKind::StartIntro:
            start_intro(now);
            break;
        case CheckKind::InviteHover:
            // The order matters: start_intro runs only when the user is neither hovering nor
            // holding, and if it fires, the intro takes the place of the invitation.
            if (hovering_ || held_ || start_intro(now)) break;
            invited_ = true;
            send_hover(1);
            add_check(now + invitation_length, CheckKind::EndInvitation);
            break;
        case CheckKind::EndInvitation:
            if (!invited_) break;
            invited_ = false;
            send_hover(hovering_ ? 1 : 0);
            break;
        case CheckKind::RetryIntro:
            if (intro_started_ && setup_.intro) fire(now, *setup_.intro);
            break;
    }
}

// Prefers actions other than the last one fired, so that none repeats at once unless it is the
// only candidate.
bool PointerController::fire_idle(double now, bool suppress_idle) {
    if (pending_ || hovering_ || held_ || suppress_idle) return false;
    const std::vector<std::string> all = idle_candidates(player_.delivery_document(), setup_.intro);
    if (all.empty()) return false;
    std::vector<std::string> fresh;
    for (const std::string& a : all)
        if (a != last_action_) fresh.push_back(a);
    const std::vector<std::string>& pool = fresh.empty() ? all : fresh;
    const double n = static_cast<double>(pool.size());
    // Four actions and a random 0.6 give index 2; the minimum guards against rounding up to the
    // pool's size.
    const auto index = std::min(static_cast<std::size_t>(std::floor(n * next_random(random_))), pool.size() - 1);
    fire(now, pool[index]);
    return true;
}

// Handles what is due in order of time, a check going before an idle moment of the same time. New
// checks and idle times lie after now, so the loop ends.
void PointerController::run(double now, bool suppress_idle) {
    for (;;) {
        auto due = checks_.end();
        for (auto it = checks_.begin(); it != checks_.end(); ++it)
            if (it->time <= now && (due == checks_.end() || it->time < due->time)) due = it;
        const bool idle_is_due = idle_due_ && *idle_due_ <= now;
        if (due == checks_.end() && !idle_is_due) return;
        if (due != checks_.end() && !(idle_is_due && *idle_due_ < due->time)) {
            // Copied and erased first, because act_on may add checks, which can move the vector's
            // elements and invalidate the iterator.
            const ScheduledCheck check = *due;
            checks_.erase(due);
            act_on(now, check);
            continue;
        }
        idle_due_.reset();
        // A fired action leaves the idle time empty until it ends; otherwise a new one is drawn
        // now.
        if (!fire_idle(now, suppress_idle)) schedule_idle(now);
    }
}

std::optional<double> PointerController::next_time() const noexcept {
    std::optional<double> next = idle_due_;
    for (const ScheduledCheck& c : checks_)
        if (!next || c.time < *next) next = c.time;
    return next;
}

}  // namespace torva::desktop
