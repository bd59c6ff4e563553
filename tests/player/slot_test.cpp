#include "player/slot.h"

#include <gtest/gtest.h>

#include <chrono>

#include "simulated_stream.h"

using namespace torva;
using player::Slot;
using player::SlotState;
using player::SlotUpdate;

namespace {

// The slot's decoding thread, played by the test through the thread's side
// of the channel: the test queues frames by hand, to the millisecond.
struct HandThread {
    std::shared_ptr<media::DecodeChannel> channel;
    int starts = 0;
    Slot::StartDecoding start() {
        return [this](media::LoadRequest request) -> Status<> {
            ++starts;
            channel = request.channel;
            return done();
        };
    }
    void publish(std::uint64_t duration_ms, std::size_t frames = 30,
                 std::optional<media::ClipSound> sound = std::nullopt) {
        media::ClipFacts facts;
        facts.duration_ms = duration_ms;
        facts.frame_count = frames;
        channel->publish(facts, std::move(sound));
    }
    void queue(std::uint64_t time_ms, std::uint8_t mark, std::uint64_t generation = 0) {
        channel->deliver(generation, time_ms, media::Frame{{mark, mark, mark, 255}, 1, 1});
    }
    // Takes the slot's rewind as the thread does.
    void take_restart() { EXPECT_EQ(channel->wait_for_work().kind, media::DecodeWork::Kind::Restart); }
    void end(std::uint64_t generation = 0) { channel->deliver(generation, std::nullopt, media::Frame{}); }
    void give_up() { channel->finish(); }
    std::size_t free_buffers() { return channel->state().free_buffers; }
};

std::uint8_t shown(const Slot& slot) { return slot.frame() ? slot.frame()->pixels[0] : 0; }

// Loads a 1000 ms clip, makes it ready with frame 0 and plays it from `now`.
void start_playing(Slot& slot, HandThread& thread, double now = 0.0) {
    slot.load("a.mp4", 64, 64, now);
    thread.publish(1000);
    thread.queue(0, 1);
    slot.update(now);
    slot.play(1.0, now);
}

}  // namespace

TEST(Slot, BecomesReadyWithItsFirstFrameAndKeepsAPreloadedClip) {
    HandThread thread;
    Slot slot(0, nullptr, thread.start());
    EXPECT_FALSE(slot.load("a.mp4", 200, 200, 1.0));
    EXPECT_EQ(slot.state(), SlotState::Loading);
    EXPECT_EQ(slot.update(1.1), SlotUpdate::Nothing);
    thread.publish(1000);
    thread.queue(0, 1);
    EXPECT_EQ(slot.update(1.2), SlotUpdate::BecameReady);
    EXPECT_EQ(shown(slot), 1);
    ASSERT_TRUE(slot.facts());

    // The same clip at the same size, not yet started: kept, ready at once.
    EXPECT_TRUE(slot.load("a.mp4", 200, 200, 2.0));
    EXPECT_EQ(thread.starts, 1);
    // Another size, or the same clip once started, loads anew.
    EXPECT_FALSE(slot.load("a.mp4", 300, 300, 2.0));
    EXPECT_EQ(thread.starts, 2);
    thread.queue(0, 2);
    slot.update(2.1);
    slot.play(1.0, 2.1);
    EXPECT_FALSE(slot.load("a.mp4", 300, 300, 2.2));
    EXPECT_EQ(thread.starts, 3);
}

TEST(Slot, LoadFailures) {
    // Facts but never a frame: failed after 10 s of the application clock.
    {
        HandThread thread;
        Slot slot(0, nullptr, thread.start());
        slot.load("a.mp4", 64, 64, 100.0);
        thread.publish(1000);
        EXPECT_EQ(slot.update(110.0), SlotUpdate::Nothing);
        EXPECT_EQ(slot.update(110.01), SlotUpdate::LoadFailed);
        EXPECT_EQ(slot.state(), SlotState::Failed);
    }
    // The decoder ended without a frame; the thread gave up; it never started.
    {
        HandThread thread;
        Slot slot(0, nullptr, thread.start());
        slot.load("a.mp4", 64, 64, 0.0);
        thread.end();
        EXPECT_EQ(slot.update(0.1), SlotUpdate::LoadFailed);
    }
    {
        HandThread thread;
        Slot slot(0, nullptr, thread.start());
        slot.load("a.mp4", 64, 64, 0.0);
        thread.give_up();
        EXPECT_EQ(slot.update(0.1), SlotUpdate::LoadFailed);
    }
    {
        Slot slot(0, nullptr, [](media::LoadRequest) -> Status<> { return fail("no thread"); });
        slot.load("a.mp4", 64, 64, 0.0);
        EXPECT_EQ(slot.update(0.0), SlotUpdate::LoadFailed);
    }
    // A thread that gives up while its clip shows.
    {
        HandThread thread;
        Slot slot(0, nullptr, thread.start());
        slot.load("a.mp4", 64, 64, 0.0);
        thread.queue(0, 1);
        slot.update(0.0);
        slot.play(1.0, 0.0);
        thread.give_up();
        EXPECT_EQ(slot.update(0.5), SlotUpdate::FailedWhileShowing);
        EXPECT_FALSE(slot.playing());
    }
}

TEST(Slot, ShowsTheNewestDueFrameAndDropsTheRest) {
    // 30 frames per second at rate 2: about every second frame shows; the
    // others go back to the free list unseen.
    HandThread thread;
    Slot slot(0, nullptr, thread.start());
    slot.load("a.mp4", 64, 64, 0.0);
    thread.publish(1000);
    for (std::uint8_t i = 0; i < 30; ++i) thread.queue(static_cast<std::uint64_t>(i * 1000 / 30), i + 1);
    slot.update(0.0);
    slot.play(2.0, 0.0);
    std::vector<std::uint8_t> seen;
    for (int turn = 1; turn <= 14; ++turn) {
        slot.update(turn / 30.0);
        seen.push_back(shown(slot));
    }
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 2 * (i + 1) + 1) << i;
    EXPECT_EQ(thread.free_buffers(), 28u);  // frames 0 to 27; 28 is on screen, 29 still queued
}

TEST(Slot, EndsAtTheDurationKeepingTheLastFrame) {
    HandThread thread;
    Slot slot(0, nullptr, thread.start());
    start_playing(slot, thread);
    thread.queue(960, 2);
    thread.end();
    EXPECT_EQ(slot.update(0.9595), SlotUpdate::Nothing);
    EXPECT_EQ(shown(slot), 2);  // half a millisecond early at most
    EXPECT_EQ(slot.update(0.999), SlotUpdate::Nothing);
    EXPECT_EQ(slot.update(1.0), SlotUpdate::ClipEnded);
    EXPECT_TRUE(slot.ended());
    EXPECT_EQ(slot.position_ms(5.0), 1000.0);
    EXPECT_EQ(shown(slot), 2);
}

TEST(Slot, RewindDiscardsStaleFramesAndShowsFrameZeroAtOnce) {
    HandThread thread;
    Slot slot(0, nullptr, thread.start());
    start_playing(slot, thread);
    thread.queue(500, 2);
    slot.update(0.6);
    EXPECT_EQ(shown(slot), 2);
    thread.queue(600, 3);
    slot.rewind(0.7);
    EXPECT_EQ(thread.channel->state().generation, 1u);
    EXPECT_TRUE(thread.channel->state().restart);
    EXPECT_EQ(thread.free_buffers(), 2u);  // frame 1 was handed back on show, frame 3 by the rewind
    // A frame of the old pass that the thread finished after all is not
    // queued; then the new pass.
    thread.queue(700, 4, 0);
    EXPECT_TRUE(thread.channel->state().queued.empty());
    thread.take_restart();
    thread.queue(0, 5, 1);
    slot.play(1.0, 0.7);
    slot.update(0.7);
    EXPECT_EQ(shown(slot), 5);
    EXPECT_EQ(slot.position_ms(0.7), 0.0);
}

TEST(Slot, UnloadLetsTheThreadGo) {
    HandThread thread;
    Slot slot(0, nullptr, thread.start());
    slot.load("a.mp4", 64, 64, 0.0);
    const auto channel = thread.channel;
    slot.unload();
    EXPECT_TRUE(channel->state().stop);
    EXPECT_EQ(slot.state(), SlotState::Idle);
    EXPECT_FALSE(slot.path());
    EXPECT_EQ(slot.update(1.0), SlotUpdate::Nothing);
}

TEST(Slot, VoiceIdsNeverMeetSoundFileIds) {
    Slot a(0, nullptr), b(1, nullptr);
    EXPECT_NE(a.voice_id(), b.voice_id());
    EXPECT_TRUE(a.voice_id() & player::kSlotVoiceBit);
    EXPECT_TRUE(b.voice_id() & player::kSlotVoiceBit);
}

namespace {

// An audio output on a simulated stream: no latency, 10 ms buffers, so the
// lead before a voice is heard is 30 ms.
struct SimulatedAudio {
    SimulatedStream* stream = nullptr;
    media::AudioOutput output{[this](media::OutputStream::DataCallback callback)
                                  -> Result<std::unique_ptr<media::OutputStream>> {
        auto s = std::make_unique<SimulatedStream>(media::OutputFormat{1, 48000, media::SampleFormat::F32}, 480,
                                                   std::move(callback), 0);
        stream = s.get();
        return std::unique_ptr<media::OutputStream>(std::move(s));
    }};
    SimulatedAudio() { stream->pump(); }  // measures the buffer and the latency
};

// Ten seconds of a ramp whose value is the time into the sound / 100 s.
media::ClipSound ten_second_ramp() {
    std::vector<float> s(480000);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(i) / 4800000.0f;
    return media::ClipSound{std::make_shared<const std::vector<float>>(std::move(s)), 48000, 1};
}

// The first sound the device hears, in seconds into the clip sound.
double first_heard_seconds(SimulatedAudio& audio) {
    for (int i = 0; i < 100; ++i) {
        for (const float v : audio.stream->pump())
            if (v > 0.0f) return v * 100.0;
    }
    return -1.0;
}

// Loads a ten-second clip whose sound is the ramp and makes it ready.
void make_ready_with_sound(Slot& slot, HandThread& thread) {
    slot.load("a.mp4", 64, 64, 0.0);
    thread.publish(10000, 300, ten_second_ramp());
    thread.queue(0, 1);
    slot.update(0.0);
}

}  // namespace

TEST(Slot, ThePictureWaitsForTheSound) {
    SimulatedAudio audio;
    HandThread thread;
    Slot slot(0, &audio.output, thread.start());
    make_ready_with_sound(slot, thread);
    slot.play(1.0, 5.0);
    EXPECT_EQ(slot.position_ms(5.03), 0.0);  // 30 ms of lead before the sound is heard
    EXPECT_NEAR(slot.position_ms(5.1), 70.0, 1e-6);
    EXPECT_NEAR(first_heard_seconds(audio), 0.0, 1e-4);
}

TEST(Slot, UnmutingJoinsWhereThePictureWillBe) {
    SimulatedAudio audio;
    HandThread thread;
    Slot slot(0, &audio.output, thread.start());
    slot.set_muted(true, 0.0);
    make_ready_with_sound(slot, thread);
    slot.play(1.0, 0.0);  // muted: no sound, no wait
    EXPECT_EQ(audio.output.mixer()->voice_count(), 0u);
    slot.set_muted(false, 2.0);  // at 2000 ms, with 30 ms of lead
    EXPECT_NEAR(first_heard_seconds(audio), 2.030, 1e-3);
    slot.set_muted(true, 2.5);
    EXPECT_EQ(audio.output.mixer()->voice_count(), 0u);
}

// The real decoding thread on a real clip.
TEST(Slot, PlaysARealClipToItsEnd) {
    SimulatedAudio audio;
    std::shared_ptr<media::DecodeChannel> channel;
    Slot slot(1, &audio.output, [&](media::LoadRequest request) {
        channel = request.channel;
        return media::start_decoding(std::move(request));
    });
    const std::filesystem::path clip = std::filesystem::path(TORVA_VIDEO_FIXTURES) / "stacked-aac.mp4";
    const auto wait_for_thread = [&] {
        // Real time for the thread to decode; the slot's clock stays simulated.
        channel->wait_until(
            [](const media::ChannelState& s) { return s.queued.size() >= media::frames_ahead || s.ended || s.finished; },
            std::chrono::seconds(5));
    };
    slot.load(clip, 64, 64, 0.0);
    SlotUpdate result = SlotUpdate::Nothing;
    for (int i = 0; i < 50 && result == SlotUpdate::Nothing; ++i) {
        wait_for_thread();
        result = slot.update(0.0);
    }
    ASSERT_EQ(result, SlotUpdate::BecameReady);
    ASSERT_TRUE(slot.facts());
    EXPECT_TRUE(slot.facts()->has_sound);
    EXPECT_EQ(slot.frame()->width, 64u);
    EXPECT_EQ(slot.frame()->height, 64u);
    EXPECT_TRUE(slot.load(clip, 64, 64, 0.0));  // preloaded and unstarted: kept

    slot.play(1.0, 0.0);
    EXPECT_GE(audio.output.mixer()->voice_count(), 1u);
    const double duration = static_cast<double>(slot.facts()->duration_ms);
    double now = 0.0;
    for (int turn = 0; turn < 2000 && result != SlotUpdate::ClipEnded; ++turn) {
        wait_for_thread();
        now += 1.0 / 60;
        result = slot.update(now);
    }
    EXPECT_EQ(result, SlotUpdate::ClipEnded);
    EXPECT_EQ(slot.position_ms(now + 10.0), duration);
    ASSERT_TRUE(slot.frame());
}

TEST(Slot, FramesTimedPastTheDurationDoNotHoldTheEndBack) {
    // The file's last frames lie beyond its duration: they never show, and
    // the clip still ends at its duration, whether or not the thread has
    // delivered the end of the stream (a full queue keeps it waiting).
    for (const bool stream_ended : {false, true}) {
        HandThread thread;
        Slot slot(0, nullptr, thread.start());
        start_playing(slot, thread);
        thread.queue(500, 2);
        thread.queue(1040, 3);
        thread.queue(1080, 4);
        if (stream_ended) thread.end();
        EXPECT_EQ(slot.update(0.9), SlotUpdate::Nothing) << stream_ended;
        EXPECT_EQ(slot.update(1.0), SlotUpdate::ClipEnded) << stream_ended;
        EXPECT_EQ(shown(slot), 2) << stream_ended;
    }
}

TEST(Slot, AReadyPreloadThatALoadKeepsIsAnnouncedOnce) {
    HandThread thread;
    Slot slot(0, nullptr, thread.start());
    slot.load("a.mp4", 64, 64, 0.0);
    thread.publish(1000);
    thread.queue(0, 1);
    EXPECT_EQ(slot.update(0.1), SlotUpdate::BecameReady);  // nobody wanted it yet
    EXPECT_EQ(slot.update(0.2), SlotUpdate::Nothing);
    EXPECT_TRUE(slot.load("a.mp4", 64, 64, 0.3));
    EXPECT_EQ(slot.update(0.3), SlotUpdate::BecameReady);
    EXPECT_EQ(slot.update(0.4), SlotUpdate::Nothing);
    EXPECT_EQ(thread.starts, 1);
}

TEST(Slot, ItsVoiceStopsWhenTheClipEndsOrFailsAndIsNeverDoubled) {
    SimulatedAudio audio;
    const media::Mixer& mixer = *audio.output.mixer();
    // Playing again while playing replaces the voice.
    {
        HandThread thread;
        Slot slot(0, &audio.output, thread.start());
        make_ready_with_sound(slot, thread);
        slot.play(1.0, 0.0);
        slot.play(2.0, 0.5);
        EXPECT_EQ(mixer.voice_count(), 1u);
        // A failure while showing silences it.
        thread.give_up();
        EXPECT_EQ(slot.update(0.6), SlotUpdate::FailedWhileShowing);
        EXPECT_EQ(mixer.voice_count(), 0u);
    }
    // A clip that ends while its (longer) sound still plays silences it.
    {
        HandThread thread;
        Slot slot(0, &audio.output, thread.start());
        slot.load("a.mp4", 64, 64, 0.0);
        thread.publish(1000, 30, ten_second_ramp());
        thread.queue(0, 1);
        thread.end();
        slot.update(0.0);
        slot.play(1.0, 0.0);
        EXPECT_EQ(mixer.voice_count(), 1u);
        EXPECT_EQ(slot.update(1.1), SlotUpdate::ClipEnded);
        EXPECT_EQ(mixer.voice_count(), 0u);
    }
}
