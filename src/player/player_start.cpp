// Deliveries, the opening picture, starting the engine, and pausing.
#include "content/same_release.h"
#include "player/player.h"

namespace torva::player {

bool Player::apply_delivery(std::string text, bool report_failure) {
    // Nothing is replaced until both readings have succeeded, so a refused text leaves the engine,
    // catalogue and document as they were.
    auto loaded = engine::Engine::load(text);
    if (!loaded) {
        if (report_failure) notices_.push_back(Error{loaded.error().code, loaded.error().message});
        return false;
    }
    // The engine read the text, so it parses.
    auto document = json::parse(text);
    if (!document) return false;
    // Another release's clips are other files: what is kept of the old one
    // would only take the budget.
    if (engine_ && replay_) replay_->clear();
    engine_.emplace(std::move(loaded).value());
    // Copied while the engine has handled nothing yet; choose_opening makes its trial runs on
    // copies of this one.
    pristine_.emplace(*engine_);
    document_ = std::move(document).value();
    catalogue_ = ClipCatalogue::read(*document_);
    delivery_text_ = std::move(text);
    start_allowed_ = catalogue_.auto_play();
    preload_loop_.reset();
    return true;
}

bool Player::load_delivery(std::string text) {
    if (closed_) return false;
    if (engine_) {
        switch_delivery(std::move(text));
        // The answer says that an engine is there, not that the new text was taken: a refused one
        // leaves the old engine and still gives true.
        return engine_.has_value();
    }
    if (!apply_delivery(std::move(text), true)) return false;
    choose_opening();
    note_frame();
    return true;
}

void Player::switch_delivery(std::string text) {
    if (closed_) return;
    auto trial = engine::Engine::load(text);
    if (!trial) {
        notices_.push_back(Error{trial.error().code, trial.error().message});
        return;
    }
    if (!engine_ || !engine_started_) {
        if (!apply_delivery(std::move(text), true)) return;
        // The new engine hears what the old one heard before the start.
        for (const engine::EngineCommand& command : kept_) process(command);
        choose_opening();
        note_frame();
        return;
    }
    auto document = json::parse(text);
    if (!document) return;
    // Once the engine runs, the delivery only waits: play_clip sees it at the next loop boundary
    // and after_batch applies it. Another one arriving before that takes its place.
    waiting_catalogue_ = ClipCatalogue::read(*document);
    waiting_delivery_ = std::move(text);
}

// Runs inside the loop of process, by way of after_batch, so commands put in queue_ are picked up
// without another call. The waiting text is emptied first and thus tried once. current_ is left
// alone, which lets the old picture stand until something new is shown.
bool Player::apply_waiting_delivery() {
    if (!waiting_delivery_) return false;
    std::string text = std::move(*waiting_delivery_);
    waiting_delivery_.reset();
    waiting_catalogue_.reset();
    if (!apply_delivery(std::move(text), true)) return false;
    drop_request(0);
    drop_request(1);
    hold_.reset();
    cancel_where([](const PendingLoad& load) {
        return load.kind == PendingLoad::Kind::Sound || load.kind == PendingLoad::Kind::Still ||
               load.kind == PendingLoad::Kind::Preload;
    });
    stop_sounds(true);
    accumulated_ = 0.0;
    start_ = now();
    running_ = !paused();
    // Start, then the inputs as they stand, ahead of anything queued.
    for (auto input = inputs_.rbegin(); input != inputs_.rend(); ++input) queue_.push_front(*input);
    // Pushing to the front reverses the order, hence the backward walk above: inputs a and b leave
    // the queue as Start, a, b, then what was waiting.
    queue_.push_front(engine::Start{false});
    return true;
}

// Takes new media addresses for the release that is already playing, without touching the engine.
// Either failed check returns before anything is replaced.
void Player::refresh_urls(std::string_view text) {
    if (closed_) return;
    auto document = json::parse(text);
    if (!document) {
        notices_.push_back(Error{"refresh_failed", document.error().located()});
        return;
    }
    if (!content::same_release(delivery_text_, text)) {
        notices_.push_back(Error{"refresh_mismatch", "the delivery is another release"});
        return;
    }
    catalogue_.take_media_of(ClipCatalogue::read(*document));
    for (auto& request : requests_)
        if (request) request->file = catalogue_.choose_file(request->clip, width_, height_);
    // Loads still on their way are asked again under the new URLs.
    std::vector<PendingLoad> again;
    cancel_where([&](const PendingLoad& load) {
        std::optional<std::string> source;
        switch (load.kind) {
            case PendingLoad::Kind::SlotClip:
                if (requests_[load.slot]) source = requests_[load.slot]->file;
                break;
            case PendingLoad::Kind::Preload: source = catalogue_.choose_file(load.edge, width_, height_); break;
            case PendingLoad::Kind::Still:
                if (const std::string* still = catalogue_.still(load.node)) source = *still;
                break;
            case PendingLoad::Kind::Sound:
                if (const ClipEntry* entry = catalogue_.edge(load.edge); entry && entry->sound)
                    source = entry->sound->source;
                break;
        }
        // A load whose source is unchanged or no longer known is left running. The others are
        // copied with their slot and request id, so on_result still accepts the answer.
        if (!source || *source == load.source) return false;
        PendingLoad renewed = load;
        renewed.source = *source;
        again.push_back(std::move(renewed));
        return true;
    });
    if (hold_ && hold_->file) {
        const std::string node = hold_->clip.substr(6);
        if (const std::string* still = catalogue_.still(node)) hold_->file = *still;
    }
    delivery_text_ = std::string(text);
    document_ = std::move(document).value();
    // Submitted only now, as adding to pending_ during the walk of cancel_where would disturb it.
    for (PendingLoad& load : again) {
        const auto kind = load.kind == PendingLoad::Kind::Sound ? content::LoadKind::Sound : content::LoadKind::Resolve;
        submit(std::move(load), kind);
    }
    note_frame();
}

// Finds the first picture by rehearsal: a copy of the untouched engine gets Start and the kept
// commands at time 0, and the first clip or hold it asks for is loaded as the opening. It runs
// again after each command sent before the start, so the choice follows them.
void Player::choose_opening() {
    if (!pristine_ || engine_started_ || closed_) return;
    engine::Engine scratch = *pristine_;
    std::vector<engine::EngineEvent> events = scratch.handle(engine::Start{true}, 0, 0);
    for (const engine::EngineCommand& command : kept_) {
        auto more = scratch.handle(command, 0, 0);
        events.insert(events.end(), more.begin(), more.end());
    }
    for (const engine::EngineEvent& event : events) {
        if (const auto* play = std::get_if<engine::PlayClip>(&event)) {
            start_clip_request(play->edge, play->speed, play->transition, true);
            return;
        }
        if (const auto* hold = std::get_if<engine::Hold>(&event)) {
            start_hold_request(hold->node.value_or(""), true);
            return;
        }
    }
    // No event asked for a picture: hold the node the rehearsal ended on, or failing that the
    // graph's initial node.
    const auto showing = scratch.showing();
    start_hold_request(showing ? showing->node : scratch.graph().nodes[scratch.graph().initial_node], true);
}

// Also called when the opening clip fails or has no file, so a missing picture does not keep the
// engine from starting.
void Player::first_clip_ready() {
    first_clip_ready_ = true;
    maybe_start_engine();
}

void Player::maybe_start_engine() {
    if (!engine_ || !first_clip_ready_ || !start_allowed_ || engine_started_ || closed_) return;
    engine_started_ = true;
    accumulated_ = 0.0;
    start_ = now();
    running_ = true;
    process(engine::Start{true});
    std::vector<engine::EngineCommand> kept;
    kept.swap(kept_);
    for (engine::EngineCommand& command : kept) process(std::move(command));
    // A pause asked for before the start was only noted by set_paused; it takes effect here, after
    // the kept commands.
    if (paused()) pause_now();
}

void Player::set_paused(bool paused, PauseReason reason) {
    const bool before = this->paused();
    paused_[static_cast<std::size_t>(reason)] = paused;
    if (before == this->paused() || !engine_started_ || closed_) return;
    if (this->paused()) pause_now();
    else resume_now();
    note_frame();
}

void Player::pause_now() {
    paused_at_ = now();
    if (running_) {
        // Running time so far is banked: started at 10 and paused at 13 adds 3. resume_now sets
        // start_ afresh, so the pause itself does not count.
        accumulated_ += std::max(0.0, now() - start_);
        running_ = false;
    }
    if (current_) slots_[*current_]->freeze(now());
    if (audio_) audio_->set_paused(true);
    deadline_.reset();
}

void Player::drop_replay_after_long_pause() {
    if (replay_ && now() - paused_at_ >= kReplayDropAfterPauseSeconds) replay_->clear();
}

void Player::resume_now() {
    // The application may not tick while paused: the drop is due here then.
    drop_replay_after_long_pause();
    running_ = true;
    start_ = now();
    if (audio_) audio_->set_paused(false);
    if (current_ && requests_[*current_] && !requests_[*current_]->opening && !slots_[*current_]->ended())
        slots_[*current_]->play(requests_[*current_]->rate, now());
    std::vector<engine::EngineCommand> deferred;
    deferred.swap(deferred_);
    for (engine::EngineCommand& command : deferred) process(std::move(command));
    // Needed when nothing was deferred: no process call has then restored the deadline that
    // pause_now cleared.
    recompute_deadline();
}

}  // namespace torva::player
