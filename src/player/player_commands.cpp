// The engine's side of the player: commands in, events carried out.
#include <algorithm>

#include "core/overload.h"
#include "player/player.h"

namespace torva::player {

// What happens to a command depends on the player's state: before the engine has started it is run
// and also kept, during a pause it waits in deferred_ for resume_now, and otherwise it goes to the
// engine at once. Without an engine, or once closed, it is dropped.
void Player::send(engine::EngineCommand command) {
    if (closed_ || !engine_) return;
    if (const auto* input = std::get_if<engine::SetInput>(&command)) {
        // One entry per name, holding the latest value: setting the same input to 1 and then to 2
        // leaves one entry with 2. apply_waiting_delivery feeds these to a new engine.
        const auto known = std::find_if(inputs_.begin(), inputs_.end(),
                                        [&](const engine::SetInput& i) { return i.name == input->name; });
        if (known == inputs_.end()) inputs_.push_back(*input);
        else *known = *input;
    }
    if (!engine_started_) {
        // The copy must be made before the command is moved. maybe_start_engine runs kept_ again
        // after Start, and choose_opening reads it now because the command may change the first
        // picture.
        kept_.push_back(command);
        process(std::move(command));
        choose_opening();
    } else if (paused()) {
        deferred_.push_back(std::move(command));
    } else {
        process(std::move(command));
    }
    note_frame();
}

// Queues the command and, unless a loop is already running further up the stack, empties the queue
// in order. Event handlers call back into here, for instance to report ClipFailed; such commands
// wait until the current batch of events is done.
void Player::process(engine::EngineCommand command) {
    queue_.push_back(std::move(command));
    if (busy_) return;  // the running loop reaches it
    busy_ = true;
    while (!queue_.empty()) {
        if (!engine_) {
            queue_.clear();
            break;
        }
        engine::EngineCommand next = std::move(queue_.front());
        queue_.pop_front();
        const auto events = engine_->handle(next, now_ms(), generation());
        for (const engine::EngineEvent& event : events) {
            if (closed_) break;
            handle_event(event);
        }
        after_batch();
    }
    // Cleared before the preloader runs: its submit polls the loader, and an answer may call
    // process, which with busy_ still set would queue a command that no loop picks up.
    busy_ = false;
    run_preloader();
    recompute_deadline();
}

void Player::handle_event(const engine::EngineEvent& event) {
    std::visit(Overload{
                   [&](const engine::PlayClip& e) { play_clip(e); },
                   [&](const engine::Hold& e) { start_hold_request(e.node.value_or(""), false); },
                   [&](const engine::Preload& e) { on_preload(e.edge); },
                   [&](const engine::PlaySound& e) { play_sound(e.edge); },
                   [&](const engine::StopSounds& e) { stop_sounds(e.loops_only); },
                   [&](const engine::NodeEntered& e) { notices_.push_back(Pose{e.node}); },
                   [&](const engine::StopClip&) {},
                   [&](const engine::ActionDone& e) { notices_.push_back(ReactionDone{e.key, e.used}); },
                   [&](const engine::Problem& e) { on_problem(e); },
               },
               event);
}

// A clip parked in deferred_clip_ is picked up by after_batch, once the batch's other events are
// through, which either switches deliveries or starts the clip after all.
void Player::play_clip(const engine::PlayClip& play) {
    // A loop starting again is the boundary where a waiting delivery takes
    // over. Whether its end was reported or its files stay the same does
    // not matter: either would keep a new release waiting for ever.
    if (!play.transition && waiting_delivery_ && current_ && requests_[*current_]) {
        const ClipRequest& showing = *requests_[*current_];
        if (showing.clip == play.edge && !showing.opening) {
            deferred_clip_ = play;
            return;
        }
    }
    start_clip_request(play.edge, play.speed, play.transition, false);
}

void Player::on_preload(const std::string& edge) {
    const ClipEntry* entry = catalogue_.edge(edge);
    // Remembered for run_preloader, which falls back on this loop while a transition is showing
    // and the engine names no next clip.
    if (entry && entry->is_loop) preload_loop_ = edge;
    const auto file = catalogue_.choose_file(edge, width_, height_);
    if (!file) {
        process(engine::ClipFailed{edge});
        return;
    }
    PendingLoad load;
    load.kind = PendingLoad::Kind::Preload;
    load.source = *file;
    load.edge = edge;
    submit(std::move(load), content::LoadKind::Resolve);
}

void Player::play_sound(const std::string& edge) {
    const ClipEntry* entry = catalogue_.edge(edge);
    if (!entry || !entry->sound) return;
    // Without an output, or with the user's Sound off, sounds are skipped.
    if (!audio_ || !audio_->usable() || !sound_on_) return;
    const EdgeSound& sound = *entry->sound;
    // Sounds are kept decoded under their source, so a second play starts at once; the first has
    // to go through the loader, with volume and loop carried in the load for on_result.
    if (const auto decoded = sounds_.find(sound.source); decoded != sounds_.end()) {
        start_voice(decoded->second, sound.volume, sound.loop);
        return;
    }
    PendingLoad load;
    load.kind = PendingLoad::Kind::Sound;
    load.source = sound.source;
    load.edge = edge;
    load.volume = sound.volume;
    load.loop = sound.loop;
    submit(std::move(load), content::LoadKind::Sound);
}

void Player::start_voice(const media::ClipSound& sound, float volume, bool loop) {
    if (!audio_ || !audio_->usable()) return;
    // Sound-file ids never carry the slots' top bit.
    const std::uint64_t id = ++next_voice_ & ~kSlotVoiceBit;
    audio_->start_voice(media::VoiceStart{id, sound, volume, loop, false, 0.0, 1.0f});
    // One-shot voices that ended long ago need no remembering.
    if (voices_.size() >= 64) {
        // At 64 remembered voices the oldest one-shot is forgotten, not stopped. Loops stay
        // listed, since stop_sounds needs their ids to end them.
        const auto oldest = std::find_if(voices_.begin(), voices_.end(), [](const SoundVoice& v) { return !v.looping; });
        if (oldest != voices_.end()) voices_.erase(oldest);
    }
    voices_.push_back(SoundVoice{id, loop});
}

std::pair<std::size_t, std::size_t> Player::sound_voices() const {
    const auto looping = static_cast<std::size_t>(
        std::count_if(voices_.begin(), voices_.end(), [](const SoundVoice& v) { return v.looping; }));
    return {looping, voices_.size() - looping};
}

// Loads are cancelled as well as voices, or a sound still on its way would start after the stop.
// With loops_only, one-shots go on both playing and loading.
void Player::stop_sounds(bool loops_only) {
    cancel_where([loops_only](const PendingLoad& load) {
        return load.kind == PendingLoad::Kind::Sound && (!loops_only || load.loop);
    });
    std::erase_if(voices_, [&](const SoundVoice& voice) {
        if (loops_only && !voice.looping) return false;
        if (audio_) audio_->stop_voice(voice.id);
        return true;
    });
}

void Player::on_problem(const engine::Problem& problem) {
    if (problem.code == "clip_timeout") {
        for (std::size_t i = 0; i < 2; ++i) {
            if (current_ == i || !requests_[i]) continue;
            // The slot that is not showing gives up its load for good.
            if (requests_[i]->file && loader_) loader_->mark_failed(*requests_[i]->file);
            cancel_where([i](const PendingLoad& load) {
                return load.kind == PendingLoad::Kind::SlotClip && load.slot == i;
            });
            if (slots_[i]->state() == SlotState::Loading) slots_[i]->unload();
            requests_[i].reset();
        }
    }
    notices_.push_back(Error{problem.code, problem.detail.value_or("")});
}

void Player::after_batch() {
    if (!deferred_clip_) return;
    const engine::PlayClip deferred = std::move(*deferred_clip_);
    // Emptied before anything else runs, so the clip is started once. When the waiting delivery is
    // refused, the old engine is still in place and its loop simply starts again.
    deferred_clip_.reset();
    // A new engine begins with Start; the old one's clip is of no interest.
    if (apply_waiting_delivery()) return;
    start_clip_request(deferred.edge, deferred.speed, deferred.transition, false);
}

// Fills the slot that is not showing, unless a request already claims it. The engine's own answer
// comes first, then the remembered loop during a transition, otherwise the showing clip itself.
void Player::run_preloader() {
    if (!engine_started_ || closed_ || !engine_) return;
    const std::size_t other = other_slot();
    if (requests_[other]) return;
    std::optional<std::string> edge = engine_->next_clip();
    if (!edge && current_ && requests_[*current_]) {
        const ClipRequest& showing = *requests_[*current_];
        if (showing.transition) edge = preload_loop_;
        else edge = showing.clip;
    }
    if (!edge) return;
    const auto file = catalogue_.choose_file(*edge, width_, height_);
    if (!file) return;
    // Already there or on its way.
    if (slot_sources_[other] == *file && slots_[other]->state() != SlotState::Idle &&
        slots_[other]->state() != SlotState::Failed && !slots_[other]->started())
        return;
    const bool on_its_way = std::any_of(pending_.begin(), pending_.end(), [&](const auto& p) {
        return p.second.kind == PendingLoad::Kind::Preload && p.second.source == *file;
    });
    if (on_its_way) return;
    PendingLoad load;
    load.kind = PendingLoad::Kind::Preload;
    load.source = *file;
    load.edge = *edge;
    submit(std::move(load), content::LoadKind::Resolve);
}

// No deadline runs during a pause; resume_now calls this again, and tick sends the engine a Tick
// once now_ms reaches the value.
void Player::recompute_deadline() {
    if (!engine_started_ || paused() || closed_ || !engine_) {
        deadline_.reset();
        return;
    }
    deadline_ = engine_->next_deadline();
}

}  // namespace torva::player
