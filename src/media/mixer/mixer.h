// The software mixer: the voices that are playing, resampled by linear
// interpolation, mapped to the device's channels, summed and clipped. Every
// member is guarded by one mutex, shared by the player's thread and the
// output stream's callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "media/mixer/output_stream.h"
#include "media/sound/clip_sound.h"

namespace torva::media {

struct Voice {
    std::uint64_t id = 0;  // chosen by the caller; several voices may share one
    ClipSound sound;
    double speed = 1.0;
    double position = 0.0;  // source frames
    float volume = 1.0f;    // 0 to 4
    bool looping = false;
    bool follows_clock = false;
    std::optional<std::uint64_t> pending_start;  // stream-clock nanoseconds
    bool waits_for_resume = false;               // started while the mixer was paused
};

struct VoiceStart {
    std::uint64_t id = 0;
    ClipSound sound;
    float volume = 1.0f;
    bool looping = false;
    bool follows_clock = false;
    double position_ms = 0.0;
    float speed = 1.0f;
};

class Mixer {
public:
    // `buffer_frames`: the stream's buffer, for the first starts' lead.
    Mixer(OutputFormat format, std::uint32_t buffer_frames);

    // Schedules the voice just beyond the audio already queued for the
    // device; returns that delay in whole milliseconds (0 when the voice is
    // dropped: an empty or rate-less sound, or a start past its end).
    std::uint64_t start_voice(std::uint64_t now_ns, VoiceStart start);
    void stop_voice(std::uint64_t id);
    void set_paused(bool paused, std::uint64_t now_ns);

    // The data callback: mixes `samples` samples into `out` in the output's
    // sample format. `monotonic_ns` is the moment on the program's monotonic
    // clock, for the idle stop. Allocates only when the buffer grows.
    void mix(void* out, std::size_t samples, std::uint64_t callback_ns, std::uint64_t playback_ns,
             std::uint64_t monotonic_ns);

    // The output moved to another device, whose stream may have another
    // format and buffer. Only while no stream calls back.
    void change_format(OutputFormat format, std::uint32_t buffer_frames);
    // After a time unheard (the device went away): voices that were playing
    // go on from the end of the last buffer mixed, clip sounds keeping time
    // with their clocks as a late start does; sound files where they were.
    void rejoin();

    // Since when (monotonic nanoseconds) the mixer has had nothing to play.
    std::optional<std::uint64_t> idle_since() const;
    std::size_t voice_count() const;
    std::uint64_t latency_ns() const;
    std::uint64_t buffer_ns() const;
    // How long after now a voice started now is first heard: the device's
    // latency, one buffer and a safety margin.
    std::uint64_t heard_after_ns() const;
    OutputFormat format() const;

private:
    std::uint64_t lead_ns() const noexcept { return latency_ns_ + buffer_ns_ + 20'000'000; }

    mutable std::mutex lock_;
    OutputFormat format_;
    std::vector<Voice> voices_;
    bool paused_ = false;
    std::uint64_t pause_instant_ = 0;
    std::uint64_t latency_ns_ = 20'000'000;
    std::uint64_t buffer_ns_ = 10'000'000;
    std::optional<std::uint64_t> idle_since_;
    std::uint64_t mixed_until_ = 0;  // stream clock at the end of the last buffer mixed
    std::vector<float> scratch_;
};

// Mixes one voice into `out` (frames × channels floats) from output frame 0,
// the buffer's first frame being heard at `now_ns`. Returns false when the
// voice has played to its end.
bool mix_voice(Voice& voice, float* out, std::size_t frames, std::uint16_t channels, std::uint32_t rate,
               std::uint64_t now_ns);

// Clamps to -1..1 (NaN as 0) and writes the samples in the given format.
void convert_samples(const float* in, std::size_t samples, void* out, SampleFormat format);

}  // namespace torva::media
