// The decoding thread against its channel: what it publishes, how far it
// runs ahead, rewinds, stopping, and clips that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "case_name.h"
#include "fixture_files.h"
#include "media/video/av1_decoder.h"
#include "media/video/decode_thread.h"

namespace torva::media {
namespace {

using testing::video_fixture;

// A copy of a fixture in the temporary folder with `bytes` as its content.
std::string damaged_copy(const std::string& copy, const std::vector<std::uint8_t>& bytes) {
    // Other builds may run the same test at the same time.
    const std::string path = (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + copy)).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The threads of this process whose name is `name`.
int threads_named(const std::string& name) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        count += line == name;
    }
    return count;
}

// Runs the thread body on a thread of the test's own, so that the test can
// wait for it to end; the product starts it detached.
class DecodeRun {
public:
    DecodeRun(const std::string& clip, std::uint32_t width, std::uint32_t height)
        : channel_(std::make_shared<DecodeChannel>()) {
        request_ = LoadRequest{clip.find('/') == std::string::npos ? video_fixture(clip) : clip, width, height, channel_};
        thread_ = std::thread([this] { run_decoding(request_); });
    }
    ~DecodeRun() {
        channel_->stop();
        if (thread_.joinable()) thread_.join();
    }

    DecodeChannel& channel() { return *channel_; }
    void join() { thread_.join(); }

    // Waits until `ready` holds for the channel (a hang fails the test).
    void wait_until(const std::function<bool(const ChannelState&)>& ready) {
        ASSERT_TRUE(channel_->wait_until(ready, std::chrono::seconds(60)));
    }

private:
    std::shared_ptr<DecodeChannel> channel_;
    LoadRequest request_;
    std::thread thread_;
};

// The oldest frame of the generation, whatever its time.
QueuedFrame take_first(DecodeChannel& channel, std::uint64_t generation = 0) {
    auto due = channel.take_due(generation, std::nullopt, false);
    EXPECT_TRUE(due.frame.has_value());
    return due.frame ? std::move(*due.frame) : QueuedFrame{};
}

using State = const ChannelState&;

TEST(VideoDecodeThread, PublishesFactsThenFillsTheQueueToThree) {
    DecodeRun run("stacked-aac.mp4", 16, 16);
    run.wait_until([](State c) { return c.queued.size() == frames_ahead || c.finished; });
    {
        // Asking for nothing due takes nothing.
        const auto look = run.channel().take_due(0, -1000.0, true);
        ASSERT_FALSE(look.finished);
        EXPECT_FALSE(look.frame);
        ASSERT_TRUE(look.facts.has_value());
        EXPECT_EQ(look.facts->frame_count, 12u);
        EXPECT_TRUE(look.facts->has_sound);
        ASSERT_TRUE(look.sound.has_value());
        EXPECT_EQ(look.sound->sample_rate, 48000u);
    }
    // With nobody taking, the thread must not go further: give it every
    // chance (a generous wait, not a measurement) and look again.
    {
        const bool grew = run.channel().wait_until([](State c) { return c.queued.size() > frames_ahead; },
                                                   std::chrono::milliseconds(300));
        EXPECT_FALSE(grew);
        EXPECT_EQ(run.channel().state().queued.size(), frames_ahead);
        EXPECT_FALSE(run.channel().state().ended);
    }
    // Taking every frame as it comes gives all twelve, in time order, and
    // then the end of the pass.
    std::vector<std::uint64_t> times;
    while (times.size() < 12) {
        run.wait_until([](State c) { return !c.queued.empty() || c.finished; });
        QueuedFrame frame = take_first(run.channel());
        EXPECT_EQ(frame.generation, 0u);
        EXPECT_EQ(frame.frame.width, 16u);
        EXPECT_EQ(frame.frame.pixels.size(), 16u * 16u * 4u);
        times.push_back(frame.time_ms);
        run.channel().hand_back(std::move(frame.frame));
    }
    EXPECT_EQ(times, (std::vector<std::uint64_t>{0, 83, 167, 250, 333, 417, 500, 583, 667, 750, 833, 917}));
    run.wait_until([](State c) { return c.ended || c.finished; });
    const ChannelState end = run.channel().state();
    EXPECT_TRUE(end.ended);
    EXPECT_FALSE(end.finished);
    EXPECT_TRUE(end.queued.empty());
}

TEST(VideoDecodeThread, BuffersCirculateInsteadOfBeingMade) {
    DecodeRun run("stacked-709-tv.mp4", 8, 8);
    // Every frame goes back as soon as it is seen; the thread then never
    // holds more than the queue plus the one it is composing.
    std::vector<const std::uint8_t*> seen;
    for (int i = 0; i < 8; ++i) {
        run.wait_until([](State c) { return !c.queued.empty() || c.finished; });
        QueuedFrame frame = take_first(run.channel());
        seen.push_back(frame.frame.pixels.data());
        run.channel().hand_back(std::move(frame.frame));
    }
    std::sort(seen.begin(), seen.end());
    const auto distinct = std::unique(seen.begin(), seen.end()) - seen.begin();
    EXPECT_LE(distinct, static_cast<std::ptrdiff_t>(frames_ahead + 1));
}

TEST(VideoDecodeThread, RewindDiscardsStaleFramesAndStartsAgain) {
    DecodeRun run("stacked-709-tv.mp4", 8, 8);
    run.wait_until([](State c) { return c.queued.size() == frames_ahead || c.finished; });
    // Take two so that the next ones are from the middle of the clip.
    run.channel().hand_back(take_first(run.channel()).frame);
    run.channel().hand_back(take_first(run.channel()).frame);
    EXPECT_EQ(run.channel().rewind(), 1u);
    {
        const ChannelState after = run.channel().state();
        EXPECT_EQ(after.generation, 1u);
        for (const auto& [generation, time] : after.queued) EXPECT_EQ(generation, 1u);
    }
    std::vector<std::uint64_t> times;
    while (times.size() < 8) {
        run.wait_until([](State c) { return !c.queued.empty() || c.finished; });
        for (const auto& [generation, time] : run.channel().state().queued)
            ASSERT_EQ(generation, 1u) << "a frame of the old pass was queued";
        QueuedFrame frame = take_first(run.channel(), 1);
        times.push_back(frame.time_ms);
        run.channel().hand_back(std::move(frame.frame));
    }
    EXPECT_EQ(times, (std::vector<std::uint64_t>{0, 83, 167, 250, 333, 417, 500, 583}));
    run.wait_until([](State c) { return c.ended || c.finished; });
    // At the end the thread waits; a rewind plays the clip again.
    EXPECT_EQ(run.channel().rewind(), 2u);
    run.wait_until([](State c) { return !c.queued.empty() || c.finished; });
    const ChannelState again = run.channel().state();
    EXPECT_EQ(again.queued.front(), (std::pair<std::uint64_t, std::uint64_t>{2, 0}));
}

TEST(VideoDecodeThread, StopEndsTheThreadWhileTheQueueIsFull) {
    DecodeRun run("stacked-709-tv.mp4", 8, 8);
    run.wait_until([](State c) { return c.queued.size() == frames_ahead || c.finished; });
    run.channel().stop();
    run.join();  // returns only because the thread ended
    EXPECT_FALSE(run.channel().state().finished);
}

struct FailingClip {
    const char* name;
    const char* clip;
    std::uint32_t width, height;
    bool publishes_facts;  // failures after opening come with the facts
};

void PrintTo(const FailingClip& c, std::ostream* os) { *os << c.name; }

class VideoDecodeThreadFailure : public ::testing::TestWithParam<FailingClip> {};

TEST_P(VideoDecodeThreadFailure, EndsWithFinished) {
    const FailingClip& c = GetParam();
    DecodeRun run(c.clip, c.width, c.height);
    run.wait_until([](State ch) { return ch.finished; });
    run.join();
    EXPECT_EQ(run.channel().state().published, c.publishes_facts);
    EXPECT_TRUE(run.channel().state().queued.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoDecodeThreadFailure,
                         ::testing::Values(FailingClip{"ten_bit", "stacked-10bit.mp4", 8, 8, true},
                                           FailingClip{"vp9", "vp9-then-av1.mp4", 8, 8, false},
                                           FailingClip{"width_zero", "stacked-709-tv.mp4", 0, 8, false},
                                           FailingClip{"width_16385", "stacked-709-tv.mp4", 16385, 8, false},
                                           FailingClip{"missing", "missing.mp4", 8, 8, false}),
                         testing::CaseName());

TEST(VideoDecodeThread, StartsDetachedAndNamed) {
    auto channel = std::make_shared<DecodeChannel>();
    const int before = threads_named("torva-decode");
    ASSERT_TRUE(start_decoding(LoadRequest{video_fixture("stacked-709-tv.mp4"), 8, 8, channel}).ok());
    ASSERT_TRUE(channel->wait_until([](State c) { return c.queued.size() == frames_ahead || c.finished; },
                                    std::chrono::seconds(60)));
    EXPECT_FALSE(channel->state().finished);
    // With the queue full the thread is waiting, still alive and named. (The
    // decoder's workers start with the name of the thread that made them
    // before they name themselves, so more may be counted for a moment.)
    EXPECT_GE(threads_named("torva-decode"), before + 1);
    channel->stop();
    // The channel outlives the caller's handle for as long as the thread
    // runs; dropping it here must be harmless.
    channel.reset();
}

// Damage that only the decoding meets, after the clip opened.
struct DamagedClip {
    const char* name;
    bool (*damage)(std::vector<std::uint8_t>& bytes);  // false: nothing to damage
};

void PrintTo(const DamagedClip& c, std::ostream* os) { *os << c.name; }

class VideoDecodeThreadDamage : public ::testing::TestWithParam<DamagedClip> {};

TEST_P(VideoDecodeThreadDamage, EndsInFinished) {
    const DamagedClip& c = GetParam();
    std::vector<std::uint8_t> bytes = testing::load_video_fixture("stacked-709-tv.mp4");
    ASSERT_TRUE(c.damage(bytes));
    const std::string path = damaged_copy(std::string("torva-") + c.name + ".mp4", bytes);
    DecodeRun run(path, 8, 8);
    run.wait_until([](State ch) { return ch.finished || ch.ended; });
    std::filesystem::remove(path);
    EXPECT_TRUE(run.channel().state().finished);
}

INSTANTIATE_TEST_SUITE_P(Cases, VideoDecodeThreadDamage,
                         ::testing::Values(DamagedClip{"corrupt_samples", testing::scramble_mdat},
                                           DamagedClip{"truncated",
                                                       [](std::vector<std::uint8_t>& bytes) {
                                                           bytes.resize(bytes.size() * 2 / 3);
                                                           return true;
                                                       }}),
                         testing::CaseName());

}  // namespace
}  // namespace torva::media
