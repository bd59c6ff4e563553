// Requests to show a clip or a still, and what the slots make of them.
#include "player/player.h"

namespace torva::player {

// Forgets the request and its load on the way, but leaves the slot's contents, so a clip already
// there can be used again by Slot::load.
void Player::drop_request(std::size_t index) {
    if (!requests_[index]) return;
    requests_[index].reset();
    cancel_where([index](const PendingLoad& load) {
        return load.kind == PendingLoad::Kind::SlotClip && load.slot == index;
    });
}

// Shows a clip in one of two ways: by restarting the slot that already has it on show, or by
// loading the other slot while the present picture stays, with react switching over when that
// becomes ready.
void Player::start_clip_request(const std::string& edge, double rate, bool transition, bool opening) {
    ClipRequest request{edge, catalogue_.choose_file(edge, width_, height_), rate, ++counter_, transition, opening,
                        false};
    if (opening) opening_requested_ = true;

    // Reuse in place: the clip showing is this one and may simply start again.
    if (current_ && requests_[*current_] && requests_[*current_]->clip == edge) {
        ClipRequest& showing = *requests_[*current_];
        // Apart from the opening clip, only a loop following itself from the same file restarts in
        // place; a transition played twice goes through the other slot.
        const bool plain_again = !showing.transition && !transition && showing.file == request.file;
        if (showing.opening || plain_again) {
            drop_request(other_slot());
            if (opening) {
                first_clip_ready();
                return;
            }
            showing = request;
            Slot& slot = *slots_[*current_];
            update_muting(*current_);
            if (slot.state() == SlotState::Ready) {
                slot.rewind(now());
                slot.play(rate, now());
                if (paused()) slot.freeze(now());
            }
            clip_start_notices(showing);
            process(engine::ClipStarted{edge, request.request_id});
            return;
        }
    }

    const std::size_t target = other_slot();
    drop_request(target);
    requests_[target] = request;
    if (!request.file) {
        if (opening) first_clip_ready();
        else process(engine::ClipFailed{edge});
        return;
    }
    PendingLoad load;
    load.kind = PendingLoad::Kind::SlotClip;
    load.source = *request.file;
    load.slot = target;
    load.request_id = request.request_id;
    submit(std::move(load), content::LoadKind::Resolve);
}

void Player::start_hold_request(const std::string& node, bool opening) {
    const std::uint64_t request_id = ++counter_;
    if (opening) opening_requested_ = true;
    drop_request(other_slot());
    cancel_where([](const PendingLoad& load) { return load.kind == PendingLoad::Kind::Still; });
    const std::string* still = catalogue_.still(node);
    if (!still) {
        // The prefix is six characters long, and refresh_urls relies on that to get the node back:
        // "still:idle" gives "idle".
        hold_ = ClipRequest{"still:" + node, std::nullopt, 1.0, request_id, false, opening, false};
        show_hold(node, std::nullopt, opening);
        return;
    }
    hold_ = ClipRequest{"still:" + node, *still, 1.0, request_id, false, opening, false};
    PendingLoad load;
    load.kind = PendingLoad::Kind::Still;
    load.source = *still;
    load.request_id = request_id;
    load.node = node;
    load.opening = opening;
    submit(std::move(load), content::LoadKind::Resolve);
}

// The picture is chosen in order: the still given, the showing slot's frame, the frame held
// before. It has to be taken before the slot is let go; afterwards current_ is empty and
// held_frame_ is what remains.
void Player::show_hold(const std::string& node, std::optional<media::Frame> still, bool opening) {
    // Without a still of its own the character keeps its last picture.
    if (!still && current_ && slots_[*current_]->frame()) still = *slots_[*current_]->frame();
    else if (!still) still = std::move(held_frame_);
    if (current_) {
        slots_[*current_]->freeze(now());
        drop_request(*current_);
        current_.reset();
    }
    held_frame_ = std::move(still);
    ++held_serial_;
    if (opening) first_clip_ready();
    else notices_.push_back(Clip{"still:" + node, 1.0});
}

void Player::clip_start_notices(const ClipRequest& request) {
    notices_.push_back(Clip{request.clip, request.rate});
    if (!request.transition) return;
    const ClipEntry* entry = catalogue_.edge(request.clip);
    // The time announced is the clip's duration at the requested rate: 3 at rate 1.5 gives 2.
    if (entry && entry->movement)
        notices_.push_back(Movement{request.clip, *entry->movement, entry->duration / request.rate});
}

// Needs a request in requests_[index], which react has checked. An opening clip is not played
// here: it stands on its first frame until the started engine asks for it and start_clip_request
// takes it over.
void Player::switch_to(std::size_t index) {
    if (current_ && *current_ != index) {
        slots_[*current_]->freeze(now());
        drop_request(*current_);
    }
    current_ = index;
    held_frame_.reset();
    update_muting(index);
    ClipRequest& request = *requests_[index];
    if (request.opening) {
        first_clip_ready();
        return;
    }
    if (!paused()) slots_[index]->play(request.rate, now());
    clip_start_notices(request);
    // Comes last, because process may run the engine at once and replace the request referred to
    // here.
    process(engine::ClipStarted{request.clip, request.request_id});
}

// Turns a slot's news into an engine command, if the slot's request is the current one. The
// reported flag is shared by failure and end, so after one the other is not sent, and it is set
// before process can change the request.
void Player::react(std::size_t index, SlotUpdate update) {
    if (update == SlotUpdate::Nothing || !requests_[index]) return;
    ClipRequest& request = *requests_[index];
    if (request.request_id != generation()) return;
    switch (update) {
        case SlotUpdate::BecameReady:
            if (current_ != index) switch_to(index);
            break;
        case SlotUpdate::LoadFailed:
        case SlotUpdate::FailedWhileShowing:
            if (request.opening) {
                first_clip_ready();
            } else if (!request.reported) {
                request.reported = true;
                process(engine::ClipFailed{request.clip});
            }
            break;
        case SlotUpdate::ClipEnded:
            if (current_ == index && !request.opening && !request.reported) {
                request.reported = true;
                process(engine::ClipEnded{request.clip});
            }
            break;
        case SlotUpdate::Nothing: break;
    }
}

void Player::tick() {
    if (closed_) return;
    if (paused() && engine_started_) drop_replay_after_long_pause();
    // Slots come before the deadline, so that the engine has heard of a clip's end before it gets
    // its Tick.
    for (std::size_t i = 0; i < 2; ++i) react(i, slots_[i]->update(now()));
    if (deadline_ && now_ms() >= *deadline_) {
        // Cleared first, since process sets the next one when it is done.
        deadline_.reset();
        process(engine::Tick{});
    }
    note_frame();
}

}  // namespace torva::player
