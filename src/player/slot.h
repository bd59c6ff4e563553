// One of the player's two slots: a clip's decoding thread, its facts and
// sound, a clock for its position, the frame to draw, and its sound in step
// with that clock. Everything here runs on the main thread; only the decode
// channel is shared with the clip's thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/result.h"
#include "media/mixer/audio_output.h"
#include "media/video/decode_channel.h"
#include "media/video/decode_thread.h"

namespace torva::player {

enum class SlotState : std::uint8_t { Idle = 0, Loading = 1, Ready = 2, Failed = 3 };

enum class SlotUpdate : std::uint8_t { Nothing, BecameReady, LoadFailed, ClipEnded, FailedWhileShowing };

// Slot voices carry the top bit; sound files' voice ids never do, so stopping
// one never stops the other.
inline constexpr std::uint64_t kSlotVoiceBit = std::uint64_t{1} << 63;

// A load that shows no frame within this many seconds has failed.
inline constexpr double kLoadTimeoutSeconds = 10.0;

class Slot {
public:
    using StartDecoding = std::function<Status<>(media::LoadRequest)>;

    // `audio` may be null or not usable: the slot then plays silently.
    // `replay` (may be null: every pass decodes) is given to each clip's thread.
    Slot(std::uint8_t index, media::AudioOutput* audio, StartDecoding start = media::start_decoding,
         std::shared_ptr<media::ReplayCache> replay = nullptr);
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    // Times are seconds on the application clock. Returns whether the clip is
    // ready; a preloaded, unstarted clip at the same size is kept as it is.
    bool load(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, double now);
    void unload();
    void play(double rate, double now);
    void freeze(double now);
    void rewind(double now);
    void set_muted(bool muted, double now);
    SlotUpdate update(double now);

    double position_ms(double now) const;
    // When the clock last started (application clock, seconds).
    double clock_start() const noexcept { return start_; }
    SlotState state() const noexcept { return state_; }
    bool playing() const noexcept { return playing_; }
    bool started() const noexcept { return started_; }
    bool ended() const noexcept { return ended_; }
    bool muted() const noexcept { return muted_; }
    std::uint64_t voice_id() const noexcept { return voice_id_; }
    const std::optional<std::filesystem::path>& path() const noexcept { return path_; }
    const std::optional<media::ClipFacts>& facts() const noexcept { return facts_; }
    // The frame to draw, null when there is none.
    const media::Frame* frame() const noexcept { return kept_frame_ ? kept_frame_.get() : frame_ ? &*frame_ : nullptr; }
    // Counts every frame that became the one to draw.
    std::uint64_t frame_serial() const noexcept { return frames_shown_; }
    // Due frames passed over unseen because a later one was due as well.
    std::uint64_t frames_dropped() const noexcept { return frames_dropped_; }
    // The channel of the clip's thread, for tools that wait on it.
    const media::DecodeChannel* channel() const noexcept { return channel_.get(); }

private:
    bool has_audio() const noexcept { return audio_ != nullptr && audio_->usable(); }
    std::uint64_t start_voice(double position_ms, double rate);
    void stop_voice();
    // Makes `frame` current; the old one's buffer goes back to the thread.
    void show(media::QueuedFrame&& frame);
    SlotUpdate fail_while_showing();

    std::uint64_t voice_id_;
    media::AudioOutput* audio_;
    StartDecoding start_decoding_;
    std::shared_ptr<media::ReplayCache> replay_;

    SlotState state_ = SlotState::Idle;
    std::optional<std::filesystem::path> path_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    double load_time_ = 0.0;
    std::shared_ptr<media::DecodeChannel> channel_;
    std::uint64_t generation_ = 0;
    std::optional<media::ClipFacts> facts_;
    std::optional<media::ClipSound> sound_;
    std::optional<media::Frame> frame_;                 // a buffer of the thread's
    std::shared_ptr<const media::Frame> kept_frame_;    // or a replayed frame

    bool playing_ = false;
    double start_ = 0.0;
    double base_ms_ = 0.0;
    double rate_ = 1.0;
    bool started_ = false;
    bool ended_ = false;
    bool muted_ = false;
    // A load kept a clip that was already ready: the next update says so.
    bool announce_ready_ = false;
    std::uint64_t frames_shown_ = 0;
    std::uint64_t frames_dropped_ = 0;
};

}  // namespace torva::player
