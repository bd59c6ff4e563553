#include "media/mixer/audio_output.h"

#include <chrono>

#include "core/log.h"
#include "core/os.h"

namespace torva::media {

std::uint64_t AudioOutput::steady_ns() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

AudioOutput::AudioOutput(OpenOutput open, Clock monotonic, WatchDevices watch)
    : open_(std::move(open)), monotonic_(std::move(monotonic)) {
    gone_at_ns_ = monotonic_();
    {
        std::lock_guard guard(stream_lock_);
        open_stream(0);
    }
    if (!usable() && !watch) return;
    idle_thread_ = std::thread([this, watch = std::move(watch)] { idle_loop(watch); });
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

void AudioOutput::open_stream(std::uint64_t now_ns) {
    // A stream calls back only between its start and its stop, and the mixer
    // is made before the first start.
    auto opened = open_([this](void* buffer, std::size_t samples, std::uint64_t callback_ns, std::uint64_t playback_ns) {
        const std::uint64_t offset = clock_offset_.load();
        mixer_->mix(buffer, samples, callback_ns + offset, playback_ns + offset, monotonic_());
    });
    if (!opened) {
        log_line("[app] sound output is not usable: " + opened.error());
        return;
    }
    std::unique_ptr<OutputStream> stream = std::move(opened.value());
    const OutputFormat format = stream->format();
    if (format.channels == 0 || format.sample_rate == 0) {
        log_line("[app] sound output is not usable: the device has no channels or no rate");
        return;
    }
    if (mixer_) {
        mixer_->change_format(format, stream->buffer_frames());
        mixer_->rejoin();
    } else {
        mixer_ = std::make_unique<Mixer>(format, stream->buffer_frames());
    }
    // Unsigned arithmetic wraps, so the shift may be "negative".
    clock_offset_.store(now_ns - stream->clock_ns());
    if (!stream->start()) {
        log_line("[app] sound output is not usable: the stream does not start");
        stream->stop();
        return;
    }
    stream_ = std::move(stream);
    started_ = true;
    usable_.store(true);
}

std::uint64_t AudioOutput::clock_ns() {
    if (stream_) return stream_->clock_ns() + clock_offset_.load();
    const std::uint64_t now = monotonic_();
    return gone_clock_ns_ + (now > gone_at_ns_ ? now - gone_at_ns_ : 0);
}

void AudioOutput::ensure_started() {
    if (!started_ && stream_->start()) started_ = true;
}

std::uint64_t AudioOutput::start_voice(VoiceStart start) {
    // Held until the voice is in: the idle look must not find the mixer idle
    // and stop the stream just started for it.
    std::lock_guard guard(stream_lock_);
    if (!stream_) return 0;
    ensure_started();
    return mixer_->start_voice(clock_ns(), std::move(start));
}

void AudioOutput::stop_voice(std::uint64_t id) {
    std::lock_guard guard(stream_lock_);
    if (mixer_) mixer_->stop_voice(id);
}

void AudioOutput::set_paused(bool paused) {
    std::lock_guard guard(stream_lock_);
    // Kept while between devices too, so that the next device finds the
    // voices paused or not as the player left them.
    if (!mixer_) return;
    if (!paused && stream_) ensure_started();
    mixer_->set_paused(paused, clock_ns());
}

bool AudioOutput::stream_started() const {
    std::lock_guard guard(stream_lock_);
    return started_;
}

void AudioOutput::idle_check() {
    constexpr std::uint64_t idle_limit_ns = 3'000'000'000;
    // While the player's thread holds the stream it is starting something:
    // this look is skipped rather than waited for, the next comes soon.
    std::unique_lock guard(stream_lock_, std::try_to_lock);
    if (!guard.owns_lock() || !stream_ || !started_) return;
    const auto since = mixer_->idle_since();
    const std::uint64_t now = monotonic_();
    if (since && now >= *since && now - *since >= idle_limit_ns) {
        stream_->stop();
        started_ = false;
    }
}

void AudioOutput::device_event(DeviceEvent event) {
    (event == DeviceEvent::DefaultChanged ? default_changed_ : appeared_).store(true);
    {
        std::lock_guard guard(stop_lock_);
        woken_ = true;
    }
    stop_signal_.notify_all();
}

void AudioOutput::follow_device() {
    const bool changed = default_changed_.exchange(false);
    const bool appeared = appeared_.exchange(false);
    std::lock_guard guard(stream_lock_);
    std::optional<std::string> gone;
    if (stream_) gone = stream_->lost();
    if (!changed && !gone && !(appeared && !stream_)) return;
    log_line(gone      ? "[app] sound output device is gone: " + *gone
             : changed ? std::string("[app] the default sound output device changed")
                       : std::string("[app] a sound output device appeared"));
    const std::uint64_t now = clock_ns();
    if (stream_) {
        stream_->stop();
        stream_.reset();  // its callbacks have ended
    }
    started_ = false;
    usable_.store(false);
    gone_clock_ns_ = now;
    gone_at_ns_ = monotonic_();
    open_stream(now);
    if (usable()) log_line("[app] sound output opened on the default device");
}

void AudioOutput::idle_loop(const WatchDevices& watch) {
    os::set_thread_name("torva-sound");
    // The watch lives on this thread: the system's objects behind it belong
    // to the thread that made them.
    std::unique_ptr<DeviceWatch> watching;
    if (watch) watching = watch([this](DeviceEvent event) { device_event(event); });
    std::unique_lock lock(stop_lock_);
    for (;;) {
        stop_signal_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopping_ || woken_; });
        if (stopping_) break;
        woken_ = false;
        lock.unlock();
        follow_device();
        idle_check();
        lock.lock();
    }
    lock.unlock();
    watching.reset();
}

}  // namespace torva::media
