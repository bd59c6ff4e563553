// What one decoding thread and its slot share: a short queue of composed
// frames, the buffers handed back for reuse, the clip's facts and sound, and
// the flags each side raises. One mutex guards all of it; one condition
// variable carries changes in both directions, and every change notifies it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "media/sound/clip_sound.h"
#include "media/video/clip_facts.h"
#include "media/video/frame.h"

namespace torva::media {

// The decoder stays at most this many frames ahead of playback.
inline constexpr std::size_t frames_ahead = 3;

struct QueuedFrame {
    std::uint64_t generation = 0;
    std::uint64_t time_ms = 0;  // presentation time from the clip's start
    Frame frame;  // a composed buffer of the thread's, empty for a replayed frame
    // A replayed frame, shared read-only with the replay cache: it never
    // goes to the free list.
    std::shared_ptr<const Frame> kept;
};

// What the slot learns in one look at the channel.
struct DueFrames {
    bool finished = false;  // the thread gave up; nothing else was looked at
    bool ended = false;     // the current pass delivered its last picture
    // Frames of the asked generation still queued after the take (all of
    // them later than what was due).
    bool more_queued = false;
    // The newest due frame; the due ones before it went back unseen.
    std::optional<QueuedFrame> frame;
    std::size_t passed_over = 0;  // due frames of the generation that went back unseen
    // A copy of the facts and a share of the sound, when asked for and published.
    std::optional<ClipFacts> facts;
    std::optional<ClipSound> sound;
};

// What the decoding thread is to do next.
struct DecodeWork {
    enum class Kind : std::uint8_t { Stop, Restart, Decode } kind = Kind::Stop;
    Frame buffer;  // for Decode: a handed-back buffer, or an empty one
    std::uint64_t generation = 0;
};

// A look at the whole channel, for checks and tools that wait on a thread.
struct ChannelState {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> queued;  // (generation, time_ms), oldest first
    std::size_t free_buffers = 0;
    std::uint64_t generation = 0;
    bool published = false;
    bool ended = false;
    bool finished = false;
    bool restart = false;
    bool stop = false;
};

class DecodeChannel {
public:
    // The slot's side.

    // Removes frames of other generations; then takes the first frame of
    // `generation` (when `due_ms` is absent) or every frame of it due by
    // `due_ms`, keeping only the newest.
    DueFrames take_due(std::uint64_t generation, std::optional<double> due_ms, bool want_facts);
    // Back to the first frame: frames already queued belong to the old pass
    // and go back to the free list. Returns the new generation.
    std::uint64_t rewind();
    // Asks the thread to end; the caller does not wait for it.
    void stop();
    void hand_back(Frame frame);

    // The thread's side.

    // Blocks until the thread is asked to stop or to restart (the request is
    // taken), or there is room for another frame.
    DecodeWork wait_for_work();
    void publish(ClipFacts facts, std::optional<ClipSound> sound);
    // The buffer composed for `generation` at `time_ms`, or without a time
    // the end of the stream (the buffer goes back unused); either counts for
    // nothing when a rewind came in between.
    void deliver(std::uint64_t generation, std::optional<std::uint64_t> time_ms, Frame buffer);
    // A replayed frame for `generation` at `time_ms`, counted like a
    // composed one; `unused` (the buffer the work came with) goes back.
    void deliver_kept(std::uint64_t generation, std::uint64_t time_ms, std::shared_ptr<const Frame> frame,
                      Frame unused);
    // The thread gives up on the clip.
    void finish();

    ChannelState state() const;
    // Waits until `ready` holds for the state or `timeout` has passed;
    // returns whether it holds.
    bool wait_until(const std::function<bool(const ChannelState&)>& ready, std::chrono::milliseconds timeout) const;

private:
    ChannelState state_locked() const;
    void recycle_locked(QueuedFrame& queued);
    void keep_buffer_locked(Frame buffer);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;

    std::deque<QueuedFrame> queue_;  // oldest first
    std::vector<Frame> free_list_;   // the latest hand-back is reused first
    std::optional<ClipFacts> facts_;
    std::optional<ClipSound> sound_;
    std::uint64_t generation_ = 0;
    bool ended_ = false;
    bool finished_ = false;
    bool restart_ = false;
    bool stop_ = false;
};

}  // namespace torva::media
