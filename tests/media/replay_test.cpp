// Loop replay: the cache's bookkeeping alone, then real clips through the
// real decoding thread, where a replayed pass must look exactly like a
// decoded one to the slot's side of the channel.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "media/video/decode_thread.h"
#include "media/video/replay_cache.h"

namespace torva::media {
namespace {

// A pass of `frames` frames of `bytes` each.
std::shared_ptr<const ReplayPass> pass_of(std::size_t frames, std::size_t bytes) {
    // The 1 by 1 frame size does not match the byte count, which does no harm because the store
    // tests look at sizes in bytes. The pass's own bytes must equal the sum over its frames, as
    // the expected used() values rest on it.
    auto pass = std::make_shared<ReplayPass>();
    for (std::size_t i = 0; i < frames; ++i) {
        pass->frames.push_back(std::make_shared<const Frame>(Frame{std::vector<std::uint8_t>(bytes), 1, 1}));
        pass->times_ms.push_back(i * 33);
        pass->bytes += bytes;
    }
    return pass;
}

// Keys made here for one path name the same file version, so they differ in path or size alone.
ReplayKey key(const std::string& path, std::uint32_t size = 200) { return ReplayKey{{path, 1000, 7}, size, size}; }

// Which of the named clips the store still holds, in the order asked.
std::string held(ReplayStore& store, const std::vector<ReplayKey>& keys) {
    // find counts as a use, so this also makes the clips it finds more recent, in the order asked.
    // Call it after the evictions a test is about.
    std::string out;
    for (const ReplayKey& k : keys) {
        if (!store.find(k)) continue;
        out += (out.empty() ? "" : " ") + k.file.path + "@" + std::to_string(k.width);
    }
    return out;
}

// a, b and c fill the 300 bytes. d needs 200, so b and c go, and a's 100 plus d's 200 meet the
// budget exactly, which is allowed.
TEST(ReplayStore, EvictsTheLeastRecentlyUsedToFitTheBudget) {
    ReplayStore store(300);
    EXPECT_TRUE(store.insert(key("a"), pass_of(1, 100)));
    EXPECT_TRUE(store.insert(key("b"), pass_of(1, 100)));
    EXPECT_TRUE(store.insert(key("c"), pass_of(1, 100)));
    ASSERT_TRUE(store.find(key("a")));  // a is now the most recent; b the least
    EXPECT_TRUE(store.insert(key("d"), pass_of(2, 100)));
    EXPECT_EQ(store.used(), 300u);
    EXPECT_EQ(store.count(), 2u);
    EXPECT_FALSE(store.find(key("b")));
    EXPECT_FALSE(store.find(key("c")));
    EXPECT_TRUE(store.find(key("a")));
    EXPECT_TRUE(store.find(key("d")));
}

// 400 bytes cannot fit into 300 however much is evicted, so the insert is refused without dropping
// a.
TEST(ReplayStore, RefusesAPassLargerThanTheBudgetAndKeepsTheRest) {
    ReplayStore store(300);
    ASSERT_TRUE(store.insert(key("a"), pass_of(1, 100)));
    EXPECT_FALSE(store.insert(key("big"), pass_of(4, 100)));
    EXPECT_EQ(held(store, {key("a"), key("big")}), "a@200");
    EXPECT_EQ(store.used(), 100u);
}

TEST(ReplayStore, ASizeChangeDropsPassesOfOtherSizes) {
    ReplayStore store(1000);
    ASSERT_TRUE(store.insert(key("a", 200), pass_of(1, 100)));
    ASSERT_TRUE(store.insert(key("b", 400), pass_of(1, 100)));
    // The same file at a new size replaces its pass at the old one.
    ASSERT_TRUE(store.insert(key("c", 200), pass_of(1, 100)));
    ASSERT_TRUE(store.insert(key("c", 400), pass_of(1, 100)));
    EXPECT_EQ(held(store, {key("a", 200), key("b", 400), key("c", 200), key("c", 400)}), "a@200 b@400 c@400");
    // An insert replaces the old size of its own file alone, which is why a@200 is still there.
    // keep_size drops the other files' passes as well, leaving b and c with 100 bytes each.
    store.keep_size(400, 400);
    EXPECT_EQ(held(store, {key("a", 200), key("b", 400), key("c", 400)}), "b@400 c@400");
    EXPECT_EQ(store.used(), 200u);
    store.clear();
    EXPECT_EQ(store.count(), 0u);
    EXPECT_EQ(store.used(), 0u);
}

// A different modified value alone makes a miss, so a rewritten file does not replay its old
// frames.
TEST(ReplayStore, AnotherFileVersionIsAnotherKey) {
    ReplayStore store(1000);
    ASSERT_TRUE(store.insert(key("a"), pass_of(1, 100)));
    ReplayKey rewritten = key("a");
    rewritten.file.modified += 1;
    EXPECT_FALSE(store.find(rewritten));
}

// Three frames of 100 bytes fill the budget of 300 and are kept; a fourth makes 400 and ends the
// recording. restart does not revive that recorder. The second constructor argument rules a pass
// out before a frame is added, as 400 against 300 does here.
TEST(PassRecorder, GivesUpOnAPassOverTheBudgetForGood) {
    const Frame frame{std::vector<std::uint8_t>(100), 1, 1};
    PassRecorder fits(300);
    for (int i = 0; i < 3; ++i) fits.add(frame, 0);
    auto whole = fits.finish();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->bytes, 300u);
    EXPECT_EQ(whole->frames.size(), 3u);
    EXPECT_FALSE(fits.finish());  // taken already

    PassRecorder over(300);
    for (int i = 0; i < 4; ++i) over.add(frame, 0);
    EXPECT_FALSE(over.finish());
    over.restart();
    EXPECT_FALSE(over.recording());

    PassRecorder known_too_large(300, 400);
    EXPECT_FALSE(known_too_large.recording());
}

// One real clip on the real decoding thread, with a cache of its own.
class ReplayRun {
public:
    // The thread starts last, after request_ is filled, because run_decoding uses it on the other
    // thread. The lambda holds this, so the object must stay where it is.
    ReplayRun(const std::string& clip, std::uint32_t size, std::shared_ptr<ReplayCache> cache)
        : channel_(std::make_shared<DecodeChannel>()) {
        request_ = LoadRequest{std::string(TORVA_VIDEO_FIXTURES) + "/" + clip, size, size, channel_, std::move(cache)};
        thread_ = std::thread([this] { run_decoding(request_); });
    }
    // join waits for run_decoding to return, so the channel is told to stop first. Destroying a
    // std::thread that is still joinable would end the program.
    ~ReplayRun() {
        channel_->stop();
        thread_.join();
    }

    // pixels is a copy, because a decoded frame's buffer goes back to the channel after it is
    // shown.
    struct Shown {
        std::uint64_t time_ms = 0;
        bool replayed = false;
        std::vector<std::uint8_t> pixels;
    };

    // Plays the current pass the way the slot does: without `step_ms` each
    // frame in turn, with it the newest frame due at each step. Stops at the
    // end, or after `limit` frames shown.
    std::vector<Shown> play(std::optional<double> step_ms = std::nullopt, std::size_t limit = SIZE_MAX) {
        std::vector<Shown> shown;
        double due = 0.0;
        for (;;) {
            // Waiting until frames_ahead frames are queued or the pass is over keeps the choice of
            // frame independent of the decoding thread's speed. Otherwise the frame due could
            // still be missing from the queue.
            EXPECT_TRUE(channel_->wait_until(
                [&](const ChannelState& s) { return s.finished || s.ended || s.queued.size() >= frames_ahead; },
                std::chrono::seconds(60)));
            DueFrames taken = channel_->take_due(generation_, step_ms ? std::optional<double>(due) : std::nullopt, false);
            EXPECT_FALSE(taken.finished);
            if (taken.finished) return shown;
            passed_over_ += taken.passed_over;
            if (taken.frame) {
                // A replayed frame sits behind the kept pointer, a decoded one in frame. Only the
                // decoded buffer is handed back, and only after its pixels are copied, because the
                // move takes them away.
                const Frame& f = taken.frame->kept ? *taken.frame->kept : taken.frame->frame;
                shown.push_back(Shown{taken.frame->time_ms, taken.frame->kept != nullptr, f.pixels});
                if (!taken.frame->kept) channel_->hand_back(std::move(taken.frame->frame));
                if (shown.size() >= limit) return shown;
            }
            if (step_ms) due += *step_ms;
            // With steps, queued frames may not be due yet, so ended alone would cut off the last
            // ones. The pass is over once a round finds nothing to take and nothing queued.
            if (taken.ended && !taken.more_queued && !taken.frame) return shown;
        }
    }
    // The returned number replaces the old one, because take_due is told on each call which pass
    // the player is on.
    void rewind() { generation_ = channel_->rewind(); }
    std::size_t passed_over() const { return passed_over_; }
    DecodeChannel& channel() { return *channel_; }

private:
    std::shared_ptr<DecodeChannel> channel_;
    LoadRequest request_;
    std::thread thread_;
    std::uint64_t generation_ = 0;
    std::size_t passed_over_ = 0;
};

// "time:r" for replayed frames, "time:d" for decoded ones.
std::string times(const std::vector<ReplayRun::Shown>& shown) {
    std::ostringstream out;
    for (const auto& s : shown) out << s.time_ms << (s.replayed ? ":r " : ":d ");
    return out.str();
}

std::string without_source(std::string text) {
    // The text has no other r than the marks, so "0:r 80:r " becomes "0:d 80:d " and a replayed
    // pass can be compared with a decoded one.
    for (char& c : text)
        if (c == 'r') c = 'd';
    return text;
}

// The lengths are compared first so that b is not read past its end. Times are left out here; the
// tests compare them as text.
bool same_pixels(const std::vector<ReplayRun::Shown>& a, const std::vector<ReplayRun::Shown>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].pixels != b[i].pixels) return false;
    return true;
}

TEST(LoopReplay, LaterPassesReplayTheFirstPassPixelForPixel) {
    auto cache = std::make_shared<ReplayCache>();
    ReplayRun run("bench-256.mp4", 200, cache);
    const auto first = run.play();
    ASSERT_GT(first.size(), 3u);
    EXPECT_EQ(times(first).find(":r"), std::string::npos);
    EXPECT_TRUE(run.channel().state().ended);
    EXPECT_EQ(cache->count(), 1u);
    // At 200 by 200 with four bytes a pixel, a frame takes 160000 bytes, and the cache holds one
    // for each frame shown.
    EXPECT_EQ(cache->used(), first.size() * 200u * 200u * 4u);

    const std::size_t buffers = run.channel().state().free_buffers;
    run.rewind();
    const auto second = run.play();
    EXPECT_EQ(without_source(times(second)), times(first));
    EXPECT_EQ(times(second).find(":d"), std::string::npos);
    EXPECT_TRUE(same_pixels(first, second));
    EXPECT_TRUE(run.channel().state().ended);
    // Replay takes no buffers from the free list and adds none.
    EXPECT_EQ(run.channel().state().free_buffers, buffers);
}

// When the rewind comes after four frames, others may already be queued. None of them may appear
// in the next pass, which must match the decoded one from its first frame on.
TEST(LoopReplay, ARewindMidReplayStartsAgainFromTheFirstFrame) {
    auto cache = std::make_shared<ReplayCache>();
    ReplayRun run("bench-256.mp4", 200, cache);
    const auto first = run.play();
    run.rewind();
    const auto part = run.play(std::nullopt, 4);
    ASSERT_EQ(part.size(), 4u);
    run.rewind();
    const auto again = run.play();
    EXPECT_EQ(without_source(times(again)), times(first));
    EXPECT_TRUE(same_pixels(first, again));
}

// The rewind leaves a recording of part of the clip, which must not enter the cache. The next pass
// is decoded from the start and recorded whole, and the one after it replays.
TEST(LoopReplay, ARewindMidFirstPassRecordsOnlyAWholePass) {
    auto cache = std::make_shared<ReplayCache>();
    ReplayRun run("bench-256.mp4", 200, cache);
    ASSERT_EQ(run.play(std::nullopt, 5).size(), 5u);
    run.rewind();
    EXPECT_EQ(cache->count(), 0u);
    const auto first = run.play();
    EXPECT_EQ(times(first).find(":r"), std::string::npos);
    run.rewind();
    const auto second = run.play();
    EXPECT_EQ(without_source(times(second)), times(first));
    EXPECT_EQ(times(second).find(":d"), std::string::npos);
    EXPECT_TRUE(same_pixels(first, second));
}

TEST(LoopReplay, AFasterRateChoosesTheSameFramesByTime) {
    auto cache = std::make_shared<ReplayCache>();
    ReplayRun run("bench-256.mp4", 200, cache);
    run.play();
    // About two and a half times the clip's 12 frames a second: the due
    // position moves 200 ms per step, so frames are passed over.
    run.rewind();
    // Without a cache this run decodes, which gives the reference for the same 200 ms steps.
    ReplayRun decoded("bench-256.mp4", 200, nullptr);
    const auto fast_decoded = decoded.play(200.0);
    const auto fast_replayed = run.play(200.0);
    EXPECT_EQ(times(fast_replayed).find(":d"), std::string::npos);
    EXPECT_EQ(without_source(times(fast_replayed)), times(fast_decoded));
    EXPECT_TRUE(same_pixels(fast_decoded, fast_replayed));
    // The count adds up over the passes of a run. run has an extra pass behind it, so equal totals
    // also show that playing frame by frame passed over none.
    EXPECT_EQ(run.passed_over(), decoded.passed_over());
    EXPECT_GT(run.passed_over(), 0u);
}

// The budget is 480000 bytes and the clip is longer than three frames. No part of it is cached,
// and the second pass decodes again with the same result.
TEST(LoopReplay, AClipOverTheBudgetStreamsAsBefore) {
    auto cache = std::make_shared<ReplayCache>(200u * 200u * 4u * 3u);  // three frames
    ReplayRun run("bench-256.mp4", 200, cache);
    const auto first = run.play();
    run.rewind();
    const auto second = run.play();
    EXPECT_EQ(cache->count(), 0u);
    EXPECT_EQ(times(second), times(first));
    EXPECT_EQ(times(second).find(":r"), std::string::npos);
    EXPECT_TRUE(same_pixels(first, second));
}

// The inner scope ends the first run and joins its thread, while the shared pointer keeps the
// cache alive. The new run finds the pass by file and size, so even its first pass is a replay.
TEST(LoopReplay, AnotherLoadOfTheClipAtTheSameSizeReplaysAtOnce) {
    auto cache = std::make_shared<ReplayCache>();
    std::vector<ReplayRun::Shown> first;
    {
        ReplayRun run("bench-256.mp4", 200, cache);
        first = run.play();
    }
    ReplayRun again("bench-256.mp4", 200, cache);
    const auto replayed = again.play();
    EXPECT_EQ(times(replayed).find(":d"), std::string::npos);
    EXPECT_TRUE(same_pixels(first, replayed));

    // At another size the clip decodes, and its pass replaces the old size's.
    ReplayRun resized("bench-256.mp4", 120, cache);
    EXPECT_EQ(times(resized.play()).find(":r"), std::string::npos);
    EXPECT_EQ(cache->count(), 1u);
    // A frame now takes 57600 bytes, and the frame count is the same at both sizes. The total
    // leaves no room for the old 160000-byte frames, so they are gone.
    EXPECT_EQ(cache->used(), first.size() * 120u * 120u * 4u);
}

}  // namespace
}  // namespace torva::media
