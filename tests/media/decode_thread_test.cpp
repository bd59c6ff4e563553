// The decoding thread against its channel: what it publishes, how far it
// runs ahead, rewinds, stopping, and clips that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "case_name.h"
#include "media/video/av1_decoder.h"
#include "media/video/decode_thread.h"

namespace torva::media {
namespace {

std::string video_fixture(const std::string& name) { return std::string(TORVA_VIDEO_FIXTURES) + "/" + name; }

// A damaged copy of a fixture in the temporary folder; `damage` edits the
// bytes.
template <class Damage>
std::string damaged_copy(const std::string& name, const std::string& copy, Damage damage) {
    std::ifstream in(video_fixture(name), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    damage(bytes);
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
        request_stop(*channel_);
        if (thread_.joinable()) thread_.join();
    }

    DecodeChannel& channel() { return *channel_; }
    void join() { thread_.join(); }

    // Waits (without a deadline of its own; ctest's timeout ends a hang)
    // until `ready` holds under the lock.
    template <class Ready>
    void wait_until(Ready ready) {
        std::unique_lock lock(channel_->mutex);
        channel_->changed.wait(lock, [&] { return ready(*channel_); });
    }

private:
    std::shared_ptr<DecodeChannel> channel_;
    LoadRequest request_;
    std::thread thread_;
};

QueuedFrame take_first(DecodeChannel& channel) {
    QueuedFrame taken;
    {
        std::lock_guard lock(channel.mutex);
        taken = std::move(channel.queue.front());
        channel.queue.pop_front();
    }
    channel.changed.notify_all();
    return taken;
}

TEST(VideoDecodeThread, PublishesFactsThenFillsTheQueueToThree) {
    DecodeRun run("stacked-aac.mp4", 16, 16);
    run.wait_until([](DecodeChannel& c) { return c.queue.size() == frames_ahead || c.finished; });
    {
        std::lock_guard lock(run.channel().mutex);
        ASSERT_FALSE(run.channel().finished);
        ASSERT_TRUE(run.channel().facts.has_value());
        EXPECT_EQ(run.channel().facts->frame_count, 12u);
        EXPECT_TRUE(run.channel().facts->has_sound);
        ASSERT_TRUE(run.channel().sound.has_value());
        EXPECT_EQ(run.channel().sound->sample_rate, 48000u);
    }
    // With nobody taking, the thread must not go further: give it every
    // chance (a generous wait, not a measurement) and look again.
    {
        std::unique_lock lock(run.channel().mutex);
        const bool grew = run.channel().changed.wait_for(lock, std::chrono::milliseconds(300),
                                                         [&] { return run.channel().queue.size() > frames_ahead; });
        EXPECT_FALSE(grew);
        EXPECT_EQ(run.channel().queue.size(), frames_ahead);
        EXPECT_FALSE(run.channel().ended);
    }
    // Taking every frame as it comes gives all twelve, in time order, and
    // then the end of the pass.
    std::vector<std::uint64_t> times;
    while (times.size() < 12) {
        run.wait_until([](DecodeChannel& c) { return !c.queue.empty() || c.finished; });
        QueuedFrame frame = take_first(run.channel());
        EXPECT_EQ(frame.generation, 0u);
        EXPECT_EQ(frame.frame.width, 16u);
        EXPECT_EQ(frame.frame.pixels.size(), 16u * 16u * 4u);
        times.push_back(frame.time_ms);
        hand_back(run.channel(), std::move(frame.frame));
    }
    EXPECT_EQ(times, (std::vector<std::uint64_t>{0, 83, 167, 250, 333, 417, 500, 583, 667, 750, 833, 917}));
    run.wait_until([](DecodeChannel& c) { return c.ended || c.finished; });
    std::lock_guard lock(run.channel().mutex);
    EXPECT_TRUE(run.channel().ended);
    EXPECT_FALSE(run.channel().finished);
    EXPECT_TRUE(run.channel().queue.empty());
}

TEST(VideoDecodeThread, BuffersCirculateInsteadOfBeingMade) {
    DecodeRun run("stacked-709-tv.mp4", 8, 8);
    // Every frame goes back as soon as it is seen; the thread then never
    // holds more than the queue plus the one it is composing.
    std::vector<const std::uint8_t*> seen;
    for (int i = 0; i < 8; ++i) {
        run.wait_until([](DecodeChannel& c) { return !c.queue.empty() || c.finished; });
        QueuedFrame frame = take_first(run.channel());
        seen.push_back(frame.frame.pixels.data());
        hand_back(run.channel(), std::move(frame.frame));
    }
    std::sort(seen.begin(), seen.end());
    const auto distinct = std::unique(seen.begin(), seen.end()) - seen.begin();
    EXPECT_LE(distinct, static_cast<std::ptrdiff_t>(frames_ahead + 1));
}

TEST(VideoDecodeThread, RewindDiscardsStaleFramesAndStartsAgain) {
    DecodeRun run("stacked-709-tv.mp4", 8, 8);
    run.wait_until([](DecodeChannel& c) { return c.queue.size() == frames_ahead || c.finished; });
    // Take two so that the next ones are from the middle of the clip.
    hand_back(run.channel(), take_first(run.channel()).frame);
    hand_back(run.channel(), take_first(run.channel()).frame);
    rewind(run.channel());
    {
        std::lock_guard lock(run.channel().mutex);
        EXPECT_EQ(run.channel().generation, 1u);
        for (const QueuedFrame& q : run.channel().queue) EXPECT_EQ(q.generation, 1u);
    }
    std::vector<std::uint64_t> times;
    while (times.size() < 8) {
        run.wait_until([](DecodeChannel& c) { return !c.queue.empty() || c.finished; });
        QueuedFrame frame = take_first(run.channel());
        ASSERT_EQ(frame.generation, 1u) << "a frame of the old pass was queued";
        times.push_back(frame.time_ms);
        hand_back(run.channel(), std::move(frame.frame));
    }
    EXPECT_EQ(times, (std::vector<std::uint64_t>{0, 83, 167, 250, 333, 417, 500, 583}));
    run.wait_until([](DecodeChannel& c) { return c.ended || c.finished; });
    // At the end the thread waits; a rewind plays the clip again.
    rewind(run.channel());
    run.wait_until([](DecodeChannel& c) { return !c.queue.empty() || c.finished; });
    std::lock_guard lock(run.channel().mutex);
    EXPECT_EQ(run.channel().queue.front().time_ms, 0u);
    EXPECT_EQ(run.channel().queue.front().generation, 2u);
}

TEST(VideoDecodeThread, StopEndsTheThreadWhileTheQueueIsFull) {
    DecodeRun run("stacked-709-tv.mp4", 8, 8);
    run.wait_until([](DecodeChannel& c) { return c.queue.size() == frames_ahead || c.finished; });
    request_stop(run.channel());
    run.join();  // returns only because the thread ended
    std::lock_guard lock(run.channel().mutex);
    EXPECT_FALSE(run.channel().finished);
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
    run.wait_until([](DecodeChannel& ch) { return ch.finished; });
    run.join();
    std::lock_guard lock(run.channel().mutex);
    EXPECT_EQ(run.channel().facts.has_value(), c.publishes_facts);
    EXPECT_TRUE(run.channel().queue.empty());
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
    {
        std::unique_lock lock(channel->mutex);
        channel->changed.wait(lock, [&] { return channel->queue.size() == frames_ahead || channel->finished; });
        EXPECT_FALSE(channel->finished);
    }
    // With the queue full the thread is waiting, still alive and named. (The
    // decoder's workers start with the name of the thread that made them
    // before they name themselves, so more may be counted for a moment.)
    EXPECT_GE(threads_named("torva-decode"), before + 1);
    request_stop(*channel);
    // The channel outlives the caller's handle for as long as the thread
    // runs; dropping it here must be harmless.
    channel.reset();
}

TEST(VideoDecodeThread, CorruptSamplesEndInFinished) {
    const std::string path = damaged_copy("stacked-709-tv.mp4", "torva-corrupt-samples.mp4", [](auto& bytes) {
        for (std::size_t i = 4; i + 4 <= bytes.size(); ++i) {
            if (std::memcmp(bytes.data() + i, "mdat", 4) == 0) {
                const std::size_t size = std::size_t{bytes[i - 4]} << 24 | std::size_t{bytes[i - 3]} << 16 |
                                         std::size_t{bytes[i - 2]} << 8 | bytes[i - 1];
                for (std::size_t j = i + 4; j < i - 4 + size && j < bytes.size(); ++j) bytes[j] = static_cast<std::uint8_t>(j * 131 + 7);
                return;
            }
        }
    });
    DecodeRun run(path, 8, 8);
    run.wait_until([](DecodeChannel& c) { return c.finished || c.ended; });
    std::filesystem::remove(path);
    std::lock_guard lock(run.channel().mutex);
    EXPECT_TRUE(run.channel().finished);
}

TEST(VideoDecodeThread, TruncatedFileEndsInFinished) {
    const std::string path =
        damaged_copy("stacked-709-tv.mp4", "torva-truncated.mp4", [](auto& bytes) { bytes.resize(bytes.size() * 2 / 3); });
    DecodeRun run(path, 8, 8);
    run.wait_until([](DecodeChannel& c) { return c.finished || c.ended; });
    std::filesystem::remove(path);
    std::lock_guard lock(run.channel().mutex);
    EXPECT_TRUE(run.channel().finished);
}

}  // namespace
}  // namespace torva::media
