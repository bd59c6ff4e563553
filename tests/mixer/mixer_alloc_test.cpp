/*
 * Checks that Mixer::mix makes no heap allocation once it is running. The global operator new is
 * replaced by one that counts while a flag is set, and the flag goes up only after the voices are
 * started and a first mix has run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "media/mixer/mixer.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    // operator new may not return null for a size of zero, whereas malloc(0) may, so one byte is
    // requested instead.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace torva::media;

TEST(MixerAllocations, SteadyCallbacksAllocateNothing) {
    Mixer mixer(OutputFormat{2, 48000, SampleFormat::I16}, 480);
    std::vector<float> samples(48000 * 2, 0.25f);
    for (int v = 0; v < 8; ++v) {
        ClipSound sound{std::make_shared<const std::vector<float>>(samples), 44100, 2};
        mixer.start_voice(0, VoiceStart{static_cast<std::uint64_t>(v), sound, 0.5f, true, v % 2 == 0, 0.0, 1.0f});
    }
    std::vector<std::int16_t> out(480 * 2);
    std::uint64_t clock = 1'000'000'000;
    mixer.mix(out.data(), out.size(), clock, clock, 0);  // the first callback sizes the scratch buffer
    counting = true;
    for (int i = 0; i < 200; ++i) {
        clock += 10'000'000;
        mixer.mix(out.data(), out.size(), clock, clock + 5'000'000, 0);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(mixer.voice_count(), 8u);
    // Output that is not silent shows the voices were really mixed.
    EXPECT_NE(out[0], 0);
}
