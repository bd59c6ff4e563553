#include "media/mixer/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "media/mixer/audio_output.h"
#include "simulated_stream.h"

using namespace torva::media;

namespace {

constexpr OutputFormat kStereo48{2, 48000, SampleFormat::F32};
constexpr OutputFormat kMono48{1, 48000, SampleFormat::F32};

ClipSound make_sound(std::vector<float> samples, std::uint32_t rate, std::uint16_t channels) {
    return ClipSound{std::make_shared<const std::vector<float>>(std::move(samples)), rate, channels};
}

// frames of a ramp: sample value = frame / scale on every channel (+ channel / 100).
ClipSound ramp(std::size_t frames, std::uint32_t rate, std::uint16_t channels, float scale = 1000.0f) {
    std::vector<float> s(frames * channels);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::uint16_t c = 0; c < channels; ++c) s[f * channels + c] = static_cast<float>(f) / scale + c / 100.0f;
    return make_sound(std::move(s), rate, channels);
}

// Mixes one buffer starting right at the voice's start instant.
std::vector<float> mix_at_start(Mixer& mixer, std::size_t frames, std::uint64_t start_ns) {
    std::vector<float> out(frames * mixer.format().channels);
    mixer.mix(out.data(), out.size(), start_ns, start_ns, 0);
    return out;
}

std::uint64_t lead_of(const Mixer& m) { return m.latency_ns() + m.buffer_ns() + 20'000'000; }

VoiceStart clip(ClipSound sound, float speed = 1.0f, double position_ms = 0.0) {
    return VoiceStart{7, std::move(sound), 1.0f, false, true, position_ms, speed};
}

}  // namespace

TEST(Mixer, StartDelayIsTheLeadRoundedUp) {
    Mixer mixer(kStereo48, 480);  // 10 ms buffer
    EXPECT_EQ(mixer.start_voice(0, clip(ramp(100, 48000, 2))), 50u);  // 20 + 10 + 20 ms
    std::vector<float> out(2 * 441);
    mixer.mix(out.data(), out.size(), 1'000'000'000, 1'012'345'678, 0);  // 12.345678 ms latency, 9.1875 ms buffer
    EXPECT_EQ(mixer.latency_ns(), 12'345'678u);
    EXPECT_EQ(mixer.buffer_ns(), 9'187'500u);
    EXPECT_EQ(mixer.start_voice(0, clip(ramp(100, 48000, 2))), 42u);  // 41.533178 ms, rounded up
}

TEST(Mixer, DroppedVoices) {
    Mixer mixer(kStereo48, 480);
    struct Case {
        const char* what;
        VoiceStart start;
    };
    Case cases[] = {
        {"no frames", clip(make_sound({}, 48000, 2))},
        {"half a frame", clip(make_sound({0.5f}, 48000, 2))},
        {"no rate", clip(ramp(100, 0, 2))},
        {"past its end", clip(ramp(48, 48000, 1), 1.0f, 1.0)},  // 48 frames = 1 ms
        {"far past its end", clip(ramp(48, 48000, 1), 1.0f, 5000.0)},
    };
    for (auto& c : cases) {
        EXPECT_EQ(mixer.start_voice(0, std::move(c.start)), 0u) << c.what;
        EXPECT_EQ(mixer.voice_count(), 0u) << c.what;
    }
    // Looping wraps the position instead.
    VoiceStart looping = clip(ramp(48, 48000, 1), 1.0f, 5000.0);
    looping.looping = true;
    EXPECT_GT(mixer.start_voice(0, std::move(looping)), 0u);
    EXPECT_EQ(mixer.voice_count(), 1u);
}

TEST(Mixer, ChannelMapping) {
    // Stereo on a mono device: 0.5 × (left + right).
    {
        Mixer mixer(kMono48, 480);
        mixer.start_voice(0, clip(make_sound({0.2f, 0.6f, 0.2f, 0.6f, 0.2f, 0.6f}, 48000, 2)));
        const auto out = mix_at_start(mixer, 2, lead_of(mixer));
        EXPECT_FLOAT_EQ(out[0], 0.4f);
        EXPECT_FLOAT_EQ(out[1], 0.4f);
    }
    // 5.1 on stereo: only the first two channels are heard; mono on stereo: both.
    {
        Mixer mixer(kStereo48, 480);
        mixer.start_voice(0, clip(ramp(10, 48000, 6)));
        const auto out = mix_at_start(mixer, 3, lead_of(mixer));
        for (int f = 0; f < 3; ++f) {
            EXPECT_FLOAT_EQ(out[f * 2], static_cast<float>(f) / 1000.0f);
            EXPECT_FLOAT_EQ(out[f * 2 + 1], static_cast<float>(f) / 1000.0f + 0.01f);
        }
    }
    {
        Mixer mixer(OutputFormat{4, 48000, SampleFormat::F32}, 480);
        mixer.start_voice(0, clip(make_sound({0.3f, 0.3f}, 48000, 1)));
        const auto out = mix_at_start(mixer, 1, lead_of(mixer));
        EXPECT_EQ(out, (std::vector<float>{0.3f, 0.3f, 0.0f, 0.0f}));
    }
}

TEST(Mixer, ResamplingStepAndSpeeds) {
    struct Case {
        float speed;
        double step;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{1.0f, 0.459375}, {2.0f, 0.91875}, {0.0f, 0.459375}, {-1.0f, 0.459375}, {nan, 0.459375}};
    for (const auto& c : cases) {
        Mixer mixer(kMono48, 480);
        mixer.start_voice(0, clip(ramp(1000, 22050, 1), c.speed));
        const auto out = mix_at_start(mixer, 100, lead_of(mixer));
        // On a ramp, linear interpolation gives the position itself.
        for (int f = 0; f < 100; ++f)
            EXPECT_NEAR(out[f], f * c.step / 1000.0, 1e-6) << "speed " << c.speed << " frame " << f;
    }
}

TEST(Mixer, VolumeIsClampedToZeroToFour) {
    const struct {
        float volume;
        float gain;
    } cases[] = {{1.0f, 1.0f}, {7.0f, 4.0f}, {-1.0f, 0.0f}, {2.5f, 2.5f}};
    for (const auto& c : cases) {
        Mixer mixer(kMono48, 480);
        VoiceStart s = clip(make_sound({0.1f, 0.1f}, 48000, 1));
        s.volume = c.volume;
        mixer.start_voice(0, std::move(s));
        EXPECT_FLOAT_EQ(mix_at_start(mixer, 1, lead_of(mixer))[0], 0.1f * c.gain) << c.volume;
    }
}

TEST(Mixer, LateStartFollowsTheClockOnlyForClipSounds) {
    for (const bool follows : {true, false}) {
        for (const float speed : {1.0f, 2.0f}) {
            Mixer mixer(kMono48, 480);
            VoiceStart s = clip(ramp(48000, 48000, 1, 48000.0f), speed);
            s.follows_clock = follows;
            mixer.start_voice(0, std::move(s));
            const auto out = mix_at_start(mixer, 1, lead_of(mixer) + 30'000'000);  // seen 30 ms late
            const double expected = follows ? 0.030 * speed : 0.0;  // seconds into the sound
            EXPECT_NEAR(out[0], expected, 1e-6) << "follows " << follows << " speed " << speed;
        }
    }
}

TEST(Mixer, AStartInsideABufferBeginsAtItsFrame) {
    Mixer mixer(kMono48, 480);
    mixer.start_voice(0, clip(make_sound(std::vector<float>(100, 0.5f), 48000, 1)));
    std::vector<float> out(480);
    const std::uint64_t start = lead_of(mixer);
    mixer.mix(out.data(), out.size(), start - 2'000'000, start - 2'000'000, 0);  // starts 2 ms = 96 frames in
    EXPECT_EQ(out[95], 0.0f);
    EXPECT_EQ(out[96], 0.5f);
    EXPECT_EQ(out[195], 0.5f);
    EXPECT_EQ(out[196], 0.0f);  // 100 frames, then the voice has ended
    EXPECT_EQ(mixer.voice_count(), 0u);
}

TEST(Mixer, PauseAndResumeKeepTheOrder) {
    Mixer mixer(kMono48, 480);
    const std::uint64_t lead = lead_of(mixer);
    mixer.start_voice(0, clip(make_sound(std::vector<float>(48000, 0.25f), 48000, 1)));           // at lead
    mixer.start_voice(10'000'000, clip(make_sound(std::vector<float>(48000, 0.5f), 48000, 1)));   // 10 ms later
    mixer.set_paused(true, 1'000'000);
    std::vector<float> silent(480);
    mixer.mix(silent.data(), silent.size(), lead, lead, 0);
    EXPECT_EQ(silent, std::vector<float>(480, 0.0f));
    EXPECT_EQ(mixer.voice_count(), 2u);
    ASSERT_TRUE(mixer.idle_since());

    // Resumed 5 s later: both move by the gap and keep their 10 ms distance,
    // and neither comes sooner than the new lead allows.
    const std::uint64_t resume = 5'001'000'000;
    mixer.set_paused(false, resume);
    EXPECT_FALSE(mixer.idle_since());
    const std::uint64_t first = std::max(resume + lead_of(mixer), lead + 5'000'000'000);
    std::vector<float> out(48 * 15);
    mixer.mix(out.data(), out.size(), first, first, 0);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[479], 0.25f);
    EXPECT_EQ(out[480], 0.75f);

    // A resume whose gap would put a start before now + lead waits for the lead.
    Mixer late(kMono48, 480);
    late.start_voice(0, clip(make_sound(std::vector<float>(480, 0.5f), 48000, 1)));
    late.set_paused(true, 40'000'000);
    late.set_paused(false, 41'000'000);  // gap 1 ms: lead + 1 ms is sooner than 41 ms + lead
    std::vector<float> early(480);
    const std::uint64_t at = 41'000'000 + lead_of(late);
    late.mix(early.data(), early.size(), at - 1'000'000, at - 1'000'000, 0);
    EXPECT_EQ(early[47], 0.0f);
    EXPECT_EQ(early[48], 0.5f);
}

// A voice started during a pause was not waiting when the pause began: the
// resume gives it the first start it allows, not one shifted by the part of
// the pause before it was started.
TEST(Mixer, AVoiceStartedWhilePausedStartsAtResumePlusLead) {
    Mixer mixer(kMono48, 480);
    mixer.set_paused(true, 1'000'000);
    mixer.start_voice(2'001'000'000, clip(make_sound(std::vector<float>(48000, 0.5f), 48000, 1)));  // 2 s into it
    const std::uint64_t resume = 5'001'000'000;
    mixer.set_paused(false, resume);
    const std::uint64_t at = resume + lead_of(mixer);
    std::vector<float> out(480);
    mixer.mix(out.data(), out.size(), at, at, 0);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[479], 0.5f);
}

// NaN or infinity in a float file is silence; the other voices are heard.
TEST(Mixer, NonFiniteSamplesCountAsZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const SampleFormat format : {SampleFormat::F32, SampleFormat::I16, SampleFormat::I32, SampleFormat::U16}) {
        Mixer mixer(OutputFormat{1, 48000, format}, 480);
        mixer.start_voice(0, clip(make_sound({0.25f, 0.25f, 0.25f, 0.25f}, 48000, 1)));
        mixer.start_voice(0, clip(make_sound({nan, inf, -inf, 0.0f}, 48000, 1)));
        std::vector<std::int32_t> out(4);  // room for any of the formats
        const std::uint64_t at = lead_of(mixer);
        mixer.mix(out.data(), 4, at, at, 0);
        float heard[4];
        if (format == SampleFormat::F32) std::memcpy(heard, out.data(), sizeof heard);
        for (int i = 0; i < 4; ++i) {
            if (format == SampleFormat::I16) heard[i] = reinterpret_cast<const std::int16_t*>(out.data())[i] / 32768.0f;
            if (format == SampleFormat::U16)
                heard[i] = (reinterpret_cast<const std::uint16_t*>(out.data())[i] ^ 0x8000) / 32768.0f - 0.0f;
            if (format == SampleFormat::I32) heard[i] = static_cast<float>(out[static_cast<std::size_t>(i)] / 2147483648.0);
        }
        // Frame 3 lies between -inf and 0: interpolation must not bring the infinity back.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(heard[i], 0.25f) << "format " << int(format) << " frame " << i;
    }
    // Opposite infinities summed are NaN; the conversion writes silence.
    const float sums[] = {nan, inf, -inf};
    std::int16_t i16[3];
    convert_samples(sums, 3, i16, SampleFormat::I16);
    EXPECT_EQ(std::vector<std::int16_t>(i16, i16 + 3), (std::vector<std::int16_t>{0, 32767, -32768}));
    std::int32_t i32[3];
    convert_samples(sums, 3, i32, SampleFormat::I32);
    EXPECT_EQ(std::vector<std::int32_t>(i32, i32 + 3), (std::vector<std::int32_t>{0, INT32_MAX, INT32_MIN}));
    float f32[3];
    convert_samples(sums, 3, f32, SampleFormat::F32);
    EXPECT_EQ(std::vector<float>(f32, f32 + 3), (std::vector<float>{0.0f, 1.0f, -1.0f}));
}

TEST(Mixer, OutputFormats) {
    const float in[] = {-2.0f, -1.0f, -0.5f, 0.0f, 0.25f, 0.99999f, 1.0f, 3.0f};
    std::int16_t i16[8];
    convert_samples(in, 8, i16, SampleFormat::I16);
    EXPECT_EQ(std::vector<std::int16_t>(i16, i16 + 8),
              (std::vector<std::int16_t>{-32768, -32768, -16384, 0, 8192, 32767, 32767, 32767}));
    std::uint16_t u16[8];
    convert_samples(in, 8, u16, SampleFormat::U16);
    EXPECT_EQ(std::vector<std::uint16_t>(u16, u16 + 8),
              (std::vector<std::uint16_t>{0, 0, 16384, 32768, 40960, 65535, 65535, 65535}));
    std::int32_t i32[8];
    convert_samples(in, 8, i32, SampleFormat::I32);
    EXPECT_EQ(std::vector<std::int32_t>(i32, i32 + 8),
              (std::vector<std::int32_t>{INT32_MIN, INT32_MIN, -1073741824, 0, 536870912, 2147462144, INT32_MAX,
                                         INT32_MAX}));
    float f32[8];
    convert_samples(in, 8, f32, SampleFormat::F32);
    EXPECT_EQ(std::vector<float>(f32, f32 + 8),
              (std::vector<float>{-1.0f, -1.0f, -0.5f, 0.0f, 0.25f, 0.99999f, 1.0f, 1.0f}));
}

// The mixing loop against a plain per-sample reference on random voices.
TEST(Mixer, MatchesAReferenceOnRandomVoices) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        const std::uint16_t out_channels = std::uniform_int_distribution<int>(1, 2)(rng) == 1 ? 1 : 2;
        const std::uint32_t out_rate = round % 2 ? 44100 : 48000;
        Mixer mixer(OutputFormat{out_channels, out_rate, SampleFormat::F32}, 512);
        struct Ref {
            ClipSound sound;
            double speed, p0;
            float volume;
            bool looping;
        };
        std::vector<Ref> refs;
        const int voices = std::uniform_int_distribution<int>(1, 6)(rng);
        for (int v = 0; v < voices; ++v) {
            const std::uint16_t ch = static_cast<std::uint16_t>(std::uniform_int_distribution<int>(1, 6)(rng));
            const std::size_t frames = std::uniform_int_distribution<std::size_t>(1, 3000)(rng);
            std::vector<float> s(frames * ch);
            for (float& x : s) x = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
            const std::uint32_t rate = std::uniform_int_distribution<std::uint32_t>(8000, 96000)(rng);
            const float speed = std::uniform_real_distribution<float>(0.25f, 3.0f)(rng);
            const float volume = std::uniform_real_distribution<float>(0.0f, 1.5f)(rng);
            const bool looping = rng() % 2;
            const double position_ms = std::uniform_real_distribution<double>(0.0, 20.0)(rng);
            const ClipSound sound = make_sound(std::move(s), rate, ch);
            if (mixer.start_voice(0, VoiceStart{1, sound, volume, looping, false, position_ms, speed}) == 0) continue;
            double p0 = rate * position_ms / 1000.0;
            if (looping) p0 = std::fmod(p0, static_cast<double>(frames));
            refs.push_back({sound, speed, p0, volume, looping});
        }
        const std::size_t frames = 700;
        const auto out = mix_at_start(mixer, frames, lead_of(mixer));
        for (std::size_t f = 0; f < frames; ++f) {
            double expect[2] = {0, 0};
            for (const Ref& r : refs) {
                const std::size_t n = r.sound.frames();
                double pos = r.p0 + static_cast<double>(f) * r.sound.sample_rate / out_rate * r.speed;
                if (pos >= static_cast<double>(n)) {
                    if (!r.looping) continue;
                    pos = std::fmod(pos, static_cast<double>(n));
                }
                const auto i = static_cast<std::size_t>(pos);
                const std::size_t next = i + 1 < n ? i + 1 : (r.looping ? 0 : i);
                const double t = pos - static_cast<double>(i);
                const auto at = [&](std::size_t frame, int c) {
                    return (*r.sound.samples)[frame * r.sound.channels + (r.sound.channels > 1 ? c : 0)];
                };
                const double left = at(i, 0) + (at(next, 0) - at(i, 0)) * t;
                const double right = at(i, 1) + (at(next, 1) - at(i, 1)) * t;
                if (out_channels == 1) {
                    expect[0] += 0.5 * r.volume * (left + right);
                } else {
                    expect[0] += left * r.volume;
                    expect[1] += right * r.volume;
                }
            }
            for (int c = 0; c < out_channels; ++c) {
                const double clipped = std::clamp(expect[c], -1.0, 1.0);
                ASSERT_NEAR(out[f * out_channels + c], clipped, 2e-3) << "round " << round << " frame " << f;
            }
        }
    }
}

TEST(AudioOutput, StopsWhenIdleAndStartsAgain) {
    std::uint64_t now = 0;
    SimulatedStream* stream = nullptr;
    AudioOutput output(
        [&](OutputStream::DataCallback callback) -> torva::Result<std::unique_ptr<OutputStream>> {
            auto s = std::make_unique<SimulatedStream>(kStereo48, 480, std::move(callback));
            stream = s.get();
            return std::unique_ptr<OutputStream>(std::move(s));
        },
        [&] { return now; });
    ASSERT_TRUE(output.usable());
    EXPECT_TRUE(stream->running);

    stream->pump();  // nothing to play: idle from now
    now = 2'900'000'000;
    output.idle_check();
    EXPECT_TRUE(stream->running);
    now = 3'000'000'000;
    output.idle_check();
    EXPECT_FALSE(stream->running);
    EXPECT_FALSE(output.stream_started());

    EXPECT_GT(output.start_voice(clip(ramp(4800, 48000, 2))), 0u);
    EXPECT_TRUE(stream->running);
    EXPECT_EQ(stream->starts, 2);
    now = 10'000'000'000;
    output.idle_check();  // busy: no stop
    EXPECT_TRUE(stream->running);

    output.set_paused(true);
    stream->pump();  // paused: idle from now
    now = 13'000'000'000;
    output.idle_check();
    EXPECT_FALSE(stream->running);
    output.set_paused(false);
    EXPECT_TRUE(stream->running);
}

TEST(AudioOutput, NoUsableOutputSkipsEverything) {
    const auto fail_open = [](OutputStream::DataCallback) -> torva::Result<std::unique_ptr<OutputStream>> {
        return torva::fail("Device audio format could not be mapped to a supported format");
    };
    AudioOutput output(fail_open);
    EXPECT_FALSE(output.usable());
    EXPECT_EQ(output.start_voice(clip(ramp(4800, 48000, 2))), 0u);
    output.stop_voice(7);
    output.set_paused(true);
    output.set_paused(false);
    output.idle_check();
}

// The idle look may come between the stream's start and the voice's arrival
// (here: while the stream clock is read for the voice). It must not find the
// mixer idle then and stop the stream the voice was started on.
TEST(AudioOutput, TheIdleLookCannotStopAStreamAVoiceIsStartingOn) {
    std::uint64_t now = 0;
    SimulatedStream* stream = nullptr;
    AudioOutput* self = nullptr;
    bool looking = false;
    AudioOutput output(
        [&](OutputStream::DataCallback callback) -> torva::Result<std::unique_ptr<OutputStream>> {
            auto s = std::make_unique<SimulatedStream>(kStereo48, 480, std::move(callback));
            stream = s.get();
            return std::unique_ptr<OutputStream>(std::move(s));
        },
        [&] { return now; });
    self = &output;
    stream->pump();
    now = 3'000'000'000;
    output.idle_check();
    ASSERT_FALSE(stream->running);

    now = 7'000'000'000;  // idle for 7 s by now
    stream->on_clock = [&] {
        if (looking) return;
        looking = true;
        std::thread([&] { self->idle_check(); }).join();
    };
    for (const bool resume : {false, true}) {
        if (resume) {
            output.set_paused(true);
            stream->pump();
            now += 10'000'000'000;
            looking = false;
            output.idle_check();
            ASSERT_FALSE(stream->running);
            output.set_paused(false);
        } else {
            EXPECT_GT(output.start_voice(clip(ramp(4800, 48000, 2))), 0u);
        }
        EXPECT_TRUE(looking);
        EXPECT_TRUE(stream->running) << (resume ? "resume" : "start");
        EXPECT_TRUE(output.stream_started());
    }
}

namespace {

// The system's devices as the output meets them: each open takes the next
// plan, a stream in that format or a failure.
struct Devices {
    struct Plan {
        std::optional<OutputFormat> format;  // none: no device
        std::uint32_t frames = 480;
        std::uint64_t own_clock_shift = 0;  // each device's clock counts from its own zero
    };
    std::vector<Plan> plans;
    std::size_t opened = 0;
    SimulatedStream* stream = nullptr;  // the newest

    OpenOutput opener() {
        return [this](OutputStream::DataCallback callback) -> torva::Result<std::unique_ptr<OutputStream>> {
            const Plan plan = plans.at(opened++);
            if (!plan.format) return torva::fail("finding the default output device failed (0x80070490)");
            auto s = std::make_unique<SimulatedStream>(*plan.format, plan.frames, std::move(callback));
            s->advance(plan.own_clock_shift);
            stream = s.get();
            return std::unique_ptr<OutputStream>(std::move(s));
        };
    }
};

// A mono sound whose every sample is a tenth of its own time in seconds.
VoiceStart timed_voice(bool follows_clock, double seconds = 4.0) {
    VoiceStart v = clip(ramp(static_cast<std::size_t>(48000 * seconds), 48000, 1, 480000.0f));
    v.follows_clock = follows_clock;
    return v;
}

}  // namespace

// A new default device: the voices go on there, on a stream clock that runs
// on across the change, whatever the new device's format and own clock.
TEST(AudioOutput, ANewDefaultDeviceTakesOverTheVoices) {
    Devices devices{{{kMono48, 480}, {OutputFormat{1, 44100, SampleFormat::F32}, 441, 7'000'000'000}}};
    std::uint64_t now = 0;
    AudioOutput output(devices.opener(), [&] { return now; });
    SimulatedStream* first = devices.stream;
    EXPECT_EQ(output.start_voice(timed_voice(true)), 50u);  // heard from 1.05 s on the first stream's clock
    for (int i = 0; i < 11; ++i) first->pump();           // mixed up to 1.125 s: 75 ms of it

    output.device_event(DeviceEvent::DefaultChanged);
    output.follow_device();
    ASSERT_EQ(devices.opened, 2u);
    ASSERT_TRUE(output.usable());
    EXPECT_EQ(output.mixer()->format().sample_rate, 44100u);
    const auto heard = devices.stream->pump();  // heard from 1.125 s on the clock that ran on
    EXPECT_NEAR(heard[0], 0.0075, 1e-6);
    EXPECT_NEAR(heard[440], 0.0075 + 44.0 / 44100, 1e-6);

    // A voice started now waits for its lead on the same clock.
    output.device_event(DeviceEvent::Appeared);  // a device came, but this one serves: no reopen
    output.follow_device();
    EXPECT_EQ(devices.opened, 2u);
}

// The device goes (unplugged) and no other is there: no usable output, the
// voices kept, until a device appears; a clip sound then keeps time with
// its picture, a sound file goes on where it was.
TEST(AudioOutput, ALostDeviceIsFollowedByTheNextOne) {
    for (const bool follows_clock : {true, false}) {
        Devices devices{{{kMono48, 480}, {std::nullopt}, {kStereo48, 480}}};
        std::uint64_t now = 0;
        AudioOutput output(devices.opener(), [&] { return now; });
        SimulatedStream* first = devices.stream;
        output.start_voice(timed_voice(follows_clock));
        for (int i = 0; i < 11; ++i) first->pump();

        first->lost_reason = "0x88890004";
        output.follow_device();
        EXPECT_EQ(devices.opened, 2u);
        EXPECT_FALSE(output.usable());
        EXPECT_EQ(output.start_voice(timed_voice(true)), 0u);  // skipped while there is no device
        EXPECT_EQ(output.mixer()->voice_count(), 1u);

        now += 2'000'000'000;  // two seconds without a device
        output.device_event(DeviceEvent::Appeared);
        output.follow_device();
        ASSERT_TRUE(output.usable());
        EXPECT_TRUE(output.stream_started());
        const auto heard = devices.stream->pump();  // stereo now: the mono sound on both channels
        const double expected = follows_clock ? 0.2075 : 0.0075;
        EXPECT_NEAR(heard[0], expected, 1e-6) << follows_clock;
        EXPECT_NEAR(heard[1], expected, 1e-6) << follows_clock;
    }
}

TEST(AudioOutput, NoDeviceAtFirstThenOne) {
    Devices devices{{{std::nullopt}, {kStereo48, 480}}};
    AudioOutput output(devices.opener());
    EXPECT_FALSE(output.usable());
    EXPECT_EQ(output.mixer(), nullptr);
    EXPECT_EQ(output.start_voice(timed_voice(true)), 0u);
    output.set_paused(true);
    output.follow_device();  // nothing told: no new try
    EXPECT_EQ(devices.opened, 1u);

    output.device_event(DeviceEvent::Appeared);
    output.follow_device();
    ASSERT_TRUE(output.usable());
    EXPECT_EQ(output.start_voice(timed_voice(true)), 50u);
    const auto heard = devices.stream->pump();
    EXPECT_EQ(heard[0], 0.0f);
}

// The watch is made on the output's own thread and its events are followed
// there without anyone driving it.
TEST(AudioOutput, WatchEventsAreFollowedOnTheOutputThread) {
    struct Watch : DeviceWatch {};
    Devices devices{{{std::nullopt}, {kStereo48, 480}}};
    std::mutex lock;
    std::condition_variable changed;
    DeviceEvents events;
    AudioOutput output(devices.opener(), AudioOutput::steady_ns, [&](DeviceEvents e) {
        std::lock_guard guard(lock);
        events = std::move(e);
        changed.notify_all();
        return std::make_unique<Watch>();
    });
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return events != nullptr; });
    }
    events(DeviceEvent::Appeared);
    while (!output.usable()) std::this_thread::yield();  // the thread was woken: no wait for its next look
    EXPECT_EQ(devices.opened, 2u);
}
