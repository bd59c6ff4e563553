/*
 * Adds the playing voices up in a float buffer and converts the sum to the device's sample format.
 * start_voice gives a voice a start time ahead of now; mix, run for each device buffer, has
 * mix_voice add every voice that is due and drops those that have ended. Start times lie on the
 * stream's clock, while the idle moment is monotonic time, so the two must not be compared. One
 * lock guards the voices, format and pause state, since the callback runs beside the callers.
 */
#include "media/mixer/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace torva::media {
namespace {

double sanitized_speed(float speed) {
    return std::isfinite(speed) && speed > 0.0f ? static_cast<double>(speed) : 1.0;
}

// A float file may carry NaN or infinity; one such sample would make the sum
// of every voice NaN.
float heard(float sample) noexcept { return std::isfinite(sample) ? sample : 0.0f; }

// Clamped to -1..1, with NaN (from opposite infinities summed) as silence:
// NaN passes a clamp and has no integer value.
float clipped(float sample) noexcept { return std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f); }

}  // namespace

Mixer::Mixer(OutputFormat format, std::uint32_t buffer_frames) : format_(format) {
    if (format.sample_rate != 0 && buffer_frames != 0)
        buffer_ns_ = static_cast<std::uint64_t>(std::min(buffer_frames * 1e9 / format.sample_rate, 1e9));
}

void Mixer::change_format(OutputFormat format, std::uint32_t buffer_frames) {
    std::lock_guard guard(lock_);
    format_ = format;
    if (format.sample_rate != 0 && buffer_frames != 0)
        buffer_ns_ = static_cast<std::uint64_t>(std::min(buffer_frames * 1e9 / format.sample_rate, 1e9));
}

void Mixer::rejoin() {
    std::lock_guard guard(lock_);
    // A paused mixer reschedules every voice when it resumes.
    if (paused_) return;
    // A voice that was sounding gets the end of the last mixed buffer as its start. In mix_voice
    // one that follows the clock then skips the gap between the devices, while another goes on
    // where it stopped.
    for (Voice& v : voices_)
        if (!v.pending_start) v.pending_start = mixed_until_;
}

OutputFormat Mixer::format() const {
    std::lock_guard guard(lock_);
    return format_;
}

// Returns the lead in whole milliseconds, rounded up: 12.3 ms gives 13. A sound without frames or
// rate, or a one-shot asked to start past its end, adds no voice and returns 0.
std::uint64_t Mixer::start_voice(std::uint64_t now_ns, VoiceStart start) {
    const std::size_t frames = start.sound.frames();
    if (frames == 0 || start.sound.sample_rate == 0) return 0;

    Voice voice;
    voice.id = start.id;
    voice.speed = sanitized_speed(start.speed);
    // A negative or non-finite position would index before the samples.
    const double position_ms = std::isfinite(start.position_ms) ? std::max(start.position_ms, 0.0) : 0.0;
    // Positions count source frames: 250 ms at 48000 Hz is frame 12000.
    voice.position = static_cast<double>(start.sound.sample_rate) * position_ms / 1000.0;
    if (start.looping) {
        voice.position = std::fmod(voice.position, static_cast<double>(frames));
    } else if (voice.position >= static_cast<double>(frames)) {
        return 0;
    }
    voice.volume = std::isnan(start.volume) ? 0.0f : std::clamp(start.volume, 0.0f, 4.0f);
    voice.looping = start.looping;
    voice.follows_clock = start.follows_clock;
    voice.sound = std::move(start.sound);

    std::lock_guard guard(lock_);
    const std::uint64_t lead = lead_ns();
    voice.pending_start = now_ns + lead;
    voice.waits_for_resume = paused_;
    voices_.push_back(std::move(voice));
    // Ends the idle stretch at once; otherwise the idle look could stop the stream before the next
    // mix has seen this voice.
    idle_since_.reset();
    return (lead + 999'999) / 1'000'000;
}

void Mixer::stop_voice(std::uint64_t id) {
    std::lock_guard guard(lock_);
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void Mixer::set_paused(bool paused, std::uint64_t now_ns) {
    std::lock_guard guard(lock_);
    // A second pause must not move pause_instant_, or the gap added on resume would come out too
    // short.
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) {
        pause_instant_ = now_ns;
        return;
    }
    idle_since_.reset();
    const std::uint64_t earliest = now_ns + lead_ns();
    const std::uint64_t gap = now_ns > pause_instant_ ? now_ns - pause_instant_ : 0;
    // A voice started during the pause was not yet waiting when the pause
    // began: it takes the first start the resume allows.
    for (Voice& v : voices_) {
        // A voice that was waiting is moved by the length of the pause: paused at 100 ms and
        // resumed at 400, a start at 150 becomes 450, or the earliest start if that is later. A
        // voice that was already sounding has no start and takes the earliest.
        v.pending_start = v.pending_start && !v.waits_for_resume ? std::max(earliest, *v.pending_start + gap) : earliest;
        v.waits_for_resume = false;
    }
}

// Returns whether the voice stays. The position is fractional and kept in the voice, so the next
// buffer goes on from it. The rate and channel count must not be zero and the sound needs at least
// one frame; mix and start_voice see to that.
bool mix_voice(Voice& voice, float* out, std::size_t frames, std::uint16_t channels, std::uint32_t rate,
               std::uint64_t now_ns) {
    const std::uint16_t source_channels = voice.sound.channels ? voice.sound.channels : 1;
    const std::size_t source_frames = voice.sound.samples->size() / source_channels;
    const double length = static_cast<double>(source_frames);
    const double ns_per_frame = 1e9 / rate;

    std::size_t first = 0;
    if (voice.pending_start) {
        const std::uint64_t start = *voice.pending_start;
        if (start > now_ns) {
            // A start 10 ms ahead at 48000 Hz falls on frame 480: a buffer of 1024 frames gets the
            // voice from there on, one of 480 leaves it waiting.
            const double delay = std::round(static_cast<double>(start - now_ns) / ns_per_frame);
            if (delay >= static_cast<double>(frames)) return true;  // starts in a later buffer
            first = static_cast<std::size_t>(delay);
        } else if (voice.follows_clock) {
            // The sound keeps time with a clock that started without it.
            voice.position += static_cast<double>(voice.sound.sample_rate) *
                              (static_cast<double>(now_ns - start) / 1e9) * voice.speed;
            // Half a second late at 48000 Hz and speed 1 skips 24000 frames: a loop of 20000 goes
            // on at 4000, a one-shot of that length is over.
            if (voice.looping) voice.position = std::fmod(voice.position, length);
            else if (voice.position >= length) return false;
        }
        // Cleared so that later buffers do not apply the delay or the skip again.
        voice.pending_start.reset();
    }

    const float* s = voice.sound.samples->data();
    // Source frames per output frame: 24000 Hz into 48000 Hz at speed 1 steps by 0.5.
    const double step = static_cast<double>(voice.sound.sample_rate) / rate * voice.speed;
    const float volume = voice.volume;
    const std::size_t right_channel = source_channels >= 2 ? 1 : 0;
    for (std::size_t f = first; f < frames; ++f) {
        if (voice.position >= length) {
            if (!voice.looping) return false;
            voice.position = std::fmod(voice.position, length);
        }
        const auto i = static_cast<std::size_t>(voice.position);
        // After the last frame a loop blends into its first, while a one-shot holds its last
        // rather than read beyond the samples.
        const std::size_t next = i + 1 < source_frames ? i + 1 : (voice.looping ? 0 : i);
        const auto t = static_cast<float>(voice.position - static_cast<double>(i));
        const float* a = s + i * source_channels;
        const float* b = s + next * source_channels;
        const float a_left = heard(a[0]);
        const float a_right = heard(a[right_channel]);
        const float left = a_left + (heard(b[0]) - a_left) * t;
        const float right = a_right + (heard(b[right_channel]) - a_right) * t;
        float* frame = out + f * channels;
        // One output channel gets the mean of left and right; with more than two, the voice goes
        // to the first two alone.
        if (channels == 1) {
            frame[0] += 0.5f * volume * (left + right);
        } else {
            frame[0] += left * volume;
            frame[1] += right * volume;
        }
        voice.position += step;
    }
    return voice.looping || voice.position < length;
}

void convert_samples(const float* in, std::size_t samples, void* out, SampleFormat format) {
    switch (format) {
        case SampleFormat::F32: {
            auto* o = static_cast<float*>(out);
            for (std::size_t i = 0; i < samples; ++i) o[i] = clipped(in[i]);
            break;
        }
        case SampleFormat::I16:
        case SampleFormat::U16: {
            auto* o = static_cast<std::int16_t*>(out);
            const bool flip = format == SampleFormat::U16;
            for (std::size_t i = 0; i < samples; ++i) {
                // Full scale 1.0 scales to 32768, one more than 16 bits hold, hence the second
                // clamp.
                const float v = std::clamp(clipped(in[i]) * 32768.0f, -32768.0f, 32767.0f);
                auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
                // Flipping the top bit shifts the signed range to the unsigned one: 0 becomes
                // 32768 and -32768 becomes 0.
                if (flip) value ^= 0x8000u;
                std::memcpy(o + i, &value, sizeof value);
            }
            break;
        }
        case SampleFormat::I32: {
            auto* o = static_cast<std::int32_t*>(out);
            for (std::size_t i = 0; i < samples; ++i) {
                // Worked out in double because a float cannot hold 2147483647 and would round it
                // up out of range.
                const double v = static_cast<double>(clipped(in[i])) * 2147483648.0;
                o[i] = static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
            }
            break;
        }
    }
}

void Mixer::mix(void* out, std::size_t samples, std::uint64_t callback_ns, std::uint64_t playback_ns,
                std::uint64_t monotonic_ns) {
    const std::uint64_t latency = playback_ns > callback_ns ? playback_ns - callback_ns : 0;
    SampleFormat sample_format;
    {
        std::lock_guard guard(lock_);
        const std::uint16_t channels = format_.channels;
        const std::uint32_t rate = format_.sample_rate;
        sample_format = format_.sample_format;
        // samples counts the values of all channels: 960 in stereo are 480 frames, or 10 ms at
        // 48000 Hz.
        const double buffer = channels ? static_cast<double>(samples / channels) * 1e9 / (rate ? rate : 1) : 0.0;
        latency_ns_ = std::min<std::uint64_t>(latency, 2'000'000'000);
        buffer_ns_ = static_cast<std::uint64_t>(std::min(buffer, 1e9));
        mixed_until_ = playback_ns + static_cast<std::uint64_t>(buffer);
        if (scratch_.size() < samples) scratch_.resize(samples);
        std::fill_n(scratch_.begin(), samples, 0.0f);
        if (channels != 0 && samples >= channels && !paused_ && rate != 0) {
            const std::size_t frames = samples / channels;
            std::erase_if(voices_, [&](Voice& v) {
                return !mix_voice(v, scratch_.data(), frames, channels, rate, playback_ns);
            });
        }
        // Stamped at the first idle buffer and then kept, so the length of the stretch can be
        // measured. A paused mixer counts as idle even with voices in it.
        if (!paused_ && !voices_.empty()) idle_since_.reset();
        else if (!idle_since_) idle_since_ = monotonic_ns;
    }
    // Only this callback touches the scratch buffer, so it converts unlocked.
    convert_samples(scratch_.data(), samples, out, sample_format);
}

std::optional<std::uint64_t> Mixer::idle_since() const {
    std::lock_guard guard(lock_);
    return idle_since_;
}

std::size_t Mixer::voice_count() const {
    std::lock_guard guard(lock_);
    return voices_.size();
}

std::uint64_t Mixer::latency_ns() const {
    std::lock_guard guard(lock_);
    return latency_ns_;
}

std::uint64_t Mixer::buffer_ns() const {
    std::lock_guard guard(lock_);
    return buffer_ns_;
}

std::uint64_t Mixer::heard_after_ns() const {
    std::lock_guard guard(lock_);
    return lead_ns();
}

}  // namespace torva::media
