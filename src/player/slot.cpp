/*
 * Plays one clip at a time against the caller's clock. load starts the decoding and shares a
 * DecodeChannel with it; update takes the due frames from that channel and moves the state from
 * Loading to Ready or Failed. The position is base_ms_ plus the time since start_ scaled by the
 * rate, so play, freeze and rewind work by resetting these. Sound goes through one voice per slot,
 * started and stopped along with the picture unless muted.
 */
#include "player/slot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torva::player {

Slot::Slot(std::uint8_t index, media::AudioOutput* audio, StartDecoding start,
           std::shared_ptr<media::ReplayCache> replay)
    : voice_id_(kSlotVoiceBit | index), audio_(audio), start_decoding_(std::move(start)), replay_(std::move(replay)) {}

Slot::~Slot() { unload(); }

double Slot::position_ms(double now) const {
    // With base_ms_ 100, rate 2 and start_ 5, the time 5.25 gives 600. Before start_ the position
    // stays at base_ms_, and the duration caps it once known.
    double p = playing_ ? std::max(0.0, now - start_) * 1000.0 * rate_ + base_ms_ : base_ms_;
    if (facts_) p = std::min(p, static_cast<double>(facts_->duration_ms));
    return p;
}

std::uint64_t Slot::start_voice(double position_ms, double rate) {
    if (!sound_ || !has_audio()) return 0;
    // Whole milliseconds, saturating.
    const double whole = std::floor(std::clamp(position_ms, 0.0, 18446744073709549568.0));
    return audio_->start_voice(media::VoiceStart{voice_id_, *sound_, 1.0f, false, true, whole,
                                                 static_cast<float>(rate)});
}

void Slot::stop_voice() {
    if (has_audio()) audio_->stop_voice(voice_id_);
}

bool Slot::load(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, double now) {
    freeze(now);
    // The same clip, loaded but not yet played, is used as it is; one that has been started is
    // decoded afresh.
    if (path_ && *path_ == path && width_ == width && height_ == height && !started_ &&
        (state_ == SlotState::Loading || state_ == SlotState::Ready)) {
        // A preloaded clip whose readiness went by unused is announced again.
        if (state_ == SlotState::Ready) announce_ready_ = true;
        return state_ == SlotState::Ready;
    }
    unload();
    path_ = path;
    width_ = width;
    height_ = height;
    load_time_ = now;
    state_ = SlotState::Loading;
    generation_ = 0;
    channel_ = std::make_shared<media::DecodeChannel>();
    // When decoding cannot be started the channel is finished by hand, so the next update reports
    // LoadFailed as for any other failure.
    if (!start_decoding_(media::LoadRequest{path, width, height, channel_, replay_})) channel_->finish();
    return false;
}

void Slot::unload() {
    playing_ = false;
    stop_voice();
    if (channel_) channel_->stop();  // the thread ends on its own
    channel_.reset();
    path_.reset();
    facts_.reset();
    sound_.reset();
    frame_.reset();
    kept_frame_.reset();
    state_ = SlotState::Idle;
    announce_ready_ = false;
    started_ = false;
    ended_ = false;
    base_ms_ = 0.0;
}

void Slot::play(double rate, double now) {
    if (state_ != SlotState::Ready) return;
    // Playing again replaces the voice rather than adding a second one.
    if (playing_) stop_voice();
    started_ = true;
    // Read before rate_ and start_ change, since the position so far depends on the old ones.
    base_ms_ = position_ms(now);
    rate_ = rate;
    playing_ = true;
    // A voice that will be heard after 50 ms moves start_ 0.05 s later, and the picture stands at
    // base_ms_ until then.
    start_ = now;
    // The picture waits for the sound to be heard.
    if (!muted_) start_ = now + static_cast<double>(start_voice(base_ms_, rate)) / 1000.0;
}

void Slot::freeze(double now) {
    if (!playing_) return;
    // The position must be fixed while playing_ is still set; afterwards only base_ms_ counts.
    base_ms_ = position_ms(now);
    playing_ = false;
    stop_voice();
}

void Slot::rewind(double now) {
    (void)now;
    if (state_ != SlotState::Ready) return;
    playing_ = false;
    stop_voice();
    base_ms_ = 0.0;
    ended_ = false;
    // The new generation marks off frames decoded before the rewind, which update no longer asks
    // for.
    generation_ = channel_->rewind();
}

void Slot::set_muted(bool muted, double now) {
    if (muted == muted_) return;
    muted_ = muted;
    if (muted) {
        stop_voice();
        return;
    }
    if (!playing_ || !sound_ || !has_audio()) return;
    // The sound joins where the picture will be when it is first heard.
    const double lead_ms = std::ceil(static_cast<double>(audio_->mixer()->heard_after_ns()) / 1e6);
    // A voice heard after 20 ms at rate 2 starts 40 ms ahead. The picture is already running, so
    // the returned delay is not used.
    start_voice(position_ms(now) + lead_ms * rate_, rate_);
}

void Slot::show(media::QueuedFrame&& frame) {
    if (frame_) channel_->hand_back(std::move(*frame_));
    frame_.reset();
    kept_frame_ = std::move(frame.kept);
    if (!kept_frame_) frame_ = std::move(frame.frame);
    ++frames_shown_;
}

SlotUpdate Slot::update(double now) {
    if (!channel_) return SlotUpdate::Nothing;
    const bool loading = state_ == SlotState::Loading;
    const bool running = state_ == SlotState::Ready && playing_ && !ended_;
    if (!loading && !running) {
        if (state_ == SlotState::Ready && channel_->state().finished) return fail_while_showing();
        if (state_ == SlotState::Ready && announce_ready_) {
            announce_ready_ = false;
            return SlotUpdate::BecameReady;
        }
        return SlotUpdate::Nothing;
    }
    const double p = position_ms(now);
    media::DueFrames due = channel_->take_due(generation_, loading ? std::nullopt : std::optional<double>(p), !facts_);
    if (due.finished) {
        if (loading) {
            state_ = SlotState::Failed;
            return SlotUpdate::LoadFailed;
        }
        return fail_while_showing();
    }
    if (due.facts) {
        facts_ = std::move(due.facts);
        sound_ = std::move(due.sound);
    }
    frames_dropped_ += due.passed_over;
    if (due.frame) show(std::move(*due.frame));
    if (loading) {
        if (due.frame) {
            state_ = SlotState::Ready;
            announce_ready_ = false;
            return SlotUpdate::BecameReady;
        }
        if (due.ended || now - load_time_ > kLoadTimeoutSeconds) {
            state_ = SlotState::Failed;
            return SlotUpdate::LoadFailed;
        }
        return SlotUpdate::Nothing;
    }
    // Frames timed past the duration can never become due (the position
    // stops there), so they must not hold the end back either.
    const double duration = facts_ ? static_cast<double>(facts_->duration_ms) : 0.0;
    // Reaching the duration is not enough: with neither the end nor a later frame queued, the
    // decoder is behind, and due frames may still come.
    if (p >= duration && (due.ended || due.more_queued)) {
        base_ms_ = duration;
        playing_ = false;
        ended_ = true;
        stop_voice();
        return SlotUpdate::ClipEnded;
    }
    return SlotUpdate::Nothing;
}

// The frame is kept, so the last picture stays available. The Failed state makes later updates
// return Nothing, so this is reported once.
SlotUpdate Slot::fail_while_showing() {
    playing_ = false;
    state_ = SlotState::Failed;
    stop_voice();
    return SlotUpdate::FailedWhileShowing;
}

}  // namespace torva::player
