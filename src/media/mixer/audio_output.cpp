#include "media/mixer/audio_output.h"

#include <chrono>

#include "core/os.h"

namespace torva::media {

std::uint64_t AudioOutput::steady_ns() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

AudioOutput::AudioOutput(const OpenOutput& open, Clock monotonic) : monotonic_(std::move(monotonic)) {
    // A stream calls back only between its start and its stop, and the mixer
    // is made before the first start.
    auto opened = open([this](void* buffer, std::size_t samples, std::uint64_t callback_ns, std::uint64_t playback_ns) {
        mixer_->mix(buffer, samples, callback_ns, playback_ns, monotonic_());
    });
    if (!opened) return;
    std::unique_ptr<OutputStream> stream = std::move(opened.value());
    const OutputFormat format = stream->format();
    if (format.channels == 0 || format.sample_rate == 0) return;
    mixer_ = std::make_unique<Mixer>(format, stream->buffer_frames());
    stream_ = std::move(stream);
    if (!stream_->start()) {
        stream_.reset();
        mixer_.reset();
        return;
    }
    started_ = true;
    idle_thread_ = std::thread([this] { idle_loop(); });
}

AudioOutput::~AudioOutput() {
    if (idle_thread_.joinable()) {
        {
            std::lock_guard guard(stop_lock_);
            stopping_ = true;
        }
        stop_signal_.notify_all();
        idle_thread_.join();
    }
    if (stream_) stream_->stop();
    stream_.reset();  // the stream's thread ends before the mixer goes
}

void AudioOutput::ensure_started() {
    if (!started_ && stream_->start()) started_ = true;
}

std::uint64_t AudioOutput::start_voice(VoiceStart start) {
    if (!usable()) return 0;
    // Held until the voice is in: the idle look must not find the mixer idle
    // and stop the stream just started for it.
    std::lock_guard guard(stream_lock_);
    ensure_started();
    return mixer_->start_voice(stream_->clock_ns(), std::move(start));
}

void AudioOutput::stop_voice(std::uint64_t id) {
    if (usable()) mixer_->stop_voice(id);
}

void AudioOutput::set_paused(bool paused) {
    if (!usable()) return;
    std::lock_guard guard(stream_lock_);
    if (!paused) ensure_started();
    mixer_->set_paused(paused, stream_->clock_ns());
}

bool AudioOutput::stream_started() const {
    std::lock_guard guard(stream_lock_);
    return started_;
}

void AudioOutput::idle_check() {
    if (!usable()) return;
    constexpr std::uint64_t idle_limit_ns = 3'000'000'000;
    // While the player's thread holds the stream it is starting something:
    // this look is skipped rather than waited for, the next comes soon.
    std::unique_lock guard(stream_lock_, std::try_to_lock);
    if (!guard.owns_lock() || !started_) return;
    const auto since = mixer_->idle_since();
    const std::uint64_t now = monotonic_();
    if (since && now >= *since && now - *since >= idle_limit_ns) {
        stream_->stop();
        started_ = false;
    }
}

void AudioOutput::idle_loop() {
    os::set_thread_name("torva-sound");
    std::unique_lock lock(stop_lock_);
    while (!stop_signal_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopping_; })) {
        lock.unlock();
        idle_check();
        lock.lock();
    }
}

}  // namespace torva::media
