#include "player/slot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torva::player {

Slot::Slot(std::uint8_t index, media::AudioOutput* audio, StartDecoding start)
    : voice_id_(kSlotVoiceBit | index), audio_(audio), start_decoding_(std::move(start)) {}

Slot::~Slot() { unload(); }

double Slot::position_ms(double now) const {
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
    if (path_ && *path_ == path && width_ == width && height_ == height && !started_ &&
        (state_ == SlotState::Loading || state_ == SlotState::Ready))
        return state_ == SlotState::Ready;
    unload();
    path_ = path;
    width_ = width;
    height_ = height;
    load_time_ = now;
    state_ = SlotState::Loading;
    generation_ = 0;
    channel_ = std::make_shared<media::DecodeChannel>();
    if (!start_decoding_(media::LoadRequest{path, width, height, channel_})) {
        std::lock_guard lock(channel_->mutex);
        channel_->finished = true;
    }
    return false;
}

void Slot::unload() {
    playing_ = false;
    stop_voice();
    if (channel_) media::request_stop(*channel_);  // the thread ends on its own
    channel_.reset();
    path_.reset();
    facts_.reset();
    sound_.reset();
    frame_.reset();
    state_ = SlotState::Idle;
    started_ = false;
    ended_ = false;
    base_ms_ = 0.0;
}

void Slot::play(double rate, double now) {
    if (state_ != SlotState::Ready) return;
    started_ = true;
    base_ms_ = position_ms(now);
    rate_ = rate;
    playing_ = true;
    start_ = now;
    // The picture waits for the sound to be heard.
    if (!muted_) start_ = now + static_cast<double>(start_voice(base_ms_, rate)) / 1000.0;
}

void Slot::freeze(double now) {
    if (!playing_) return;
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
    media::rewind(*channel_);
    std::lock_guard lock(channel_->mutex);
    generation_ = channel_->generation;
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
    const media::Mixer& mixer = *audio_->mixer();
    const std::uint64_t lead_ns = mixer.latency_ns() + mixer.buffer_ns() + 20'000'000;
    const double lead_ms = std::ceil(static_cast<double>(lead_ns) / 1e6);
    start_voice(position_ms(now) + lead_ms * rate_, rate_);
}

void Slot::show(media::Frame frame) {
    if (frame_) channel_->free_list.push_back(std::move(*frame_));
    frame_ = std::move(frame);
}

SlotUpdate Slot::update(double now) {
    if (!channel_) return SlotUpdate::Nothing;
    SlotUpdate result = SlotUpdate::Nothing;
    bool took = false;
    {
        std::lock_guard lock(channel_->mutex);
        media::DecodeChannel& c = *channel_;
        if (c.finished) {
            if (state_ == SlotState::Loading) {
                state_ = SlotState::Failed;
                return SlotUpdate::LoadFailed;
            }
            if (state_ == SlotState::Ready) {
                playing_ = false;
                state_ = SlotState::Failed;
                return SlotUpdate::FailedWhileShowing;
            }
            return SlotUpdate::Nothing;
        }
        if (!facts_ && c.facts) {
            facts_ = c.facts;
            sound_ = c.sound;
        }
        if (state_ == SlotState::Loading) {
            const auto first = std::find_if(c.queue.begin(), c.queue.end(),
                                            [this](const media::QueuedFrame& q) { return q.generation == generation_; });
            if (first != c.queue.end()) {
                media::Frame frame = std::move(first->frame);
                c.queue.erase(first);
                show(std::move(frame));
                took = true;
                state_ = SlotState::Ready;
                result = SlotUpdate::BecameReady;
            } else if (c.ended || now - load_time_ > kLoadTimeoutSeconds) {
                state_ = SlotState::Failed;
                result = SlotUpdate::LoadFailed;
            }
        } else if (state_ == SlotState::Ready && playing_ && !ended_) {
            const double p = position_ms(now);
            while (!c.queue.empty()) {
                media::QueuedFrame& oldest = c.queue.front();
                if (oldest.generation != generation_) {
                    c.free_list.push_back(std::move(oldest.frame));
                } else if (p + 0.5 >= static_cast<double>(oldest.time_ms)) {
                    show(std::move(oldest.frame));
                } else {
                    break;
                }
                c.queue.pop_front();
                took = true;
            }
            const bool pending = std::any_of(c.queue.begin(), c.queue.end(),
                                             [this](const media::QueuedFrame& q) { return q.generation == generation_; });
            const double duration = facts_ ? static_cast<double>(facts_->duration_ms) : 0.0;
            if (c.ended && !pending && p >= duration) {
                base_ms_ = duration;
                playing_ = false;
                ended_ = true;
                result = SlotUpdate::ClipEnded;
            }
        }
    }
    if (took) channel_->changed.notify_all();
    return result;
}

}  // namespace torva::player
