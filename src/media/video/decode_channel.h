// What one decoding thread and its slot share: a short queue of composed
// frames, the buffers handed back for reuse, the clip's facts and sound, and
// the flags each side raises. One mutex guards all of it; one condition
// variable carries changes in both directions.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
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
    Frame frame;
};

struct DecodeChannel {
    std::mutex mutex;
    std::condition_variable changed;

    std::deque<QueuedFrame> queue;  // oldest first
    std::vector<Frame> free_list;   // the latest hand-back is reused first
    std::optional<ClipFacts> facts;
    std::optional<ClipSound> sound;
    std::uint64_t generation = 0;
    bool ended = false;     // the current pass delivered its last picture
    bool finished = false;  // the thread gave up on the clip
    bool restart = false;   // asked: decode again from the first sample
    bool stop = false;      // asked: end the thread
};

// The slot's side, each under the lock and followed by a notify.

// Back to the first frame: frames already queued belong to the old pass and
// go back to the free list.
void rewind(DecodeChannel& channel);
// Asks the thread to end; the caller does not wait for it.
void request_stop(DecodeChannel& channel);
void hand_back(DecodeChannel& channel, Frame frame);

}  // namespace torva::media
