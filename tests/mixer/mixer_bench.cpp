// The data callback with 8 voices mixing 10 ms at 48 kHz stereo float.
#include <benchmark/benchmark.h>

#include "media/mixer/mixer.h"

using namespace torva::media;

static void BM_Callback8Voices(benchmark::State& state) {
    // 480 frames at 48 kHz are the 10 ms by which the clock moves per iteration.
    Mixer mixer(OutputFormat{2, 48000, SampleFormat::F32}, 480);
    const std::vector<float> samples(44100 * 2 * 4, 0.1f);
    for (int v = 0; v < 8; ++v) {
        // Odd voices step 44100 / 48000 = 0.91875 frames per output frame, even ones exactly 1, so
        // both paths are timed. Looping keeps all eight from running out.
        ClipSound sound{std::make_shared<const std::vector<float>>(samples), v % 2 ? 44100u : 48000u, 2};
        mixer.start_voice(0, VoiceStart{static_cast<std::uint64_t>(v), sound, 0.5f, true, v % 2 == 0, 0.0, 1.0f});
    }
    std::vector<float> out(480 * 2);
    std::uint64_t clock = 1'000'000'000;
    for (auto _ : state) {
        mixer.mix(out.data(), out.size(), clock, clock + 10'000'000, 0);
        clock += 10'000'000;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Callback8Voices)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
