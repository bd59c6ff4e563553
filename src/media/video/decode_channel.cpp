/*
 * Passes frame buffers round between playback and the decoding thread: wait_for_work hands one
 * out, deliver queues it filled, take_due takes it off, and hand_back or a drop returns it to the
 * free list. Each pass has a generation number; rewind raises it, and work handed out under an
 * older number is not queued when it arrives. The methods that change state do so under the mutex
 * and notify after releasing it, so a woken thread need not wait for the notifier's lock.
 */
#include "media/video/decode_channel.h"

#include <algorithm>

namespace torva::media {

DueFrames DecodeChannel::take_due(std::uint64_t generation, std::optional<double> due_ms, bool want_facts) {
    DueFrames due;
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        // finished_ is never cleared, so from then on each call ends here, even with frames still
        // queued.
        if (finished_) {
            due.finished = true;
            return due;
        }
        if (want_facts && facts_) {
            due.facts = facts_;
            due.sound = sound_;
        }
        // Frames of an older pass can never show; they only hold buffers.
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->generation == generation) {
                ++it;
                continue;
            }
            recycle_locked(*it);
            it = queue_.erase(it);
            changed = true;
        }
        while (!queue_.empty()) {
            QueuedFrame& oldest = queue_.front();
            // Half a millisecond of slack: at 39.6 a frame timed 40 is taken, at 39.4 it is not.
            // With frames at 0, 40 and 80 and 85 due, the one at 80 is kept and passed_over is 2.
            // Without a due time the loop stops after one frame.
            const bool take = due_ms ? *due_ms + 0.5 >= static_cast<double>(oldest.time_ms) : !due.frame.has_value();
            if (!take) break;
            if (due.frame) {
                recycle_locked(*due.frame);
                ++due.passed_over;
            }
            // Moved out before pop_front, which ends the life of what oldest refers to.
            due.frame = std::move(oldest);
            queue_.pop_front();
            changed = true;
        }
        // The pass can have ended while its frames still wait, so playback is over only when
        // more_queued is false too.
        due.ended = ended_;
        due.more_queued = !queue_.empty();
    }
    // Only a shorter queue can give the decoder room, so a look that took nothing wakes nobody.
    if (changed) changed_.notify_all();
    return due;
}

// Several calls before the thread looks again merge into one Restart, because restart_ is a flag
// and not a count.
std::uint64_t DecodeChannel::rewind() {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        generation = ++generation_;
        restart_ = true;
        // Left set, it would report the old pass's end to take_due as the new one's.
        ended_ = false;
        for (QueuedFrame& queued : queue_) recycle_locked(queued);
        queue_.clear();
    }
    changed_.notify_all();
    return generation;
}

void DecodeChannel::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
}

void DecodeChannel::hand_back(Frame frame) {
    {
        std::lock_guard lock(mutex_);
        free_list_.push_back(std::move(frame));
    }
    changed_.notify_all();
}

// Stop goes before Restart, and Restart before Decode, so no picture is made for a pass already
// given up.
DecodeWork DecodeChannel::wait_for_work() {
    DecodeWork work;
    {
        std::unique_lock lock(mutex_);
        // After the end of a pass the thread sleeps here until a rewind or a stop, even with an
        // empty queue.
        changed_.wait(lock, [&] { return stop_ || restart_ || (!ended_ && queue_.size() < frames_ahead); });
        // work still has its default kind, Stop; the flag stays set, so later calls return at once
        // as well.
        if (stop_) return work;
        if (restart_) {
            restart_ = false;
            ended_ = false;
            work.kind = DecodeWork::Kind::Restart;
        } else {
            work.kind = DecodeWork::Kind::Decode;
            if (!free_list_.empty()) {
                work.buffer = std::move(free_list_.back());
                free_list_.pop_back();
            }
            // Noted with the buffer, under one lock, so that a rewind in
            // between cannot pass for the current pass.
            work.generation = generation_;
        }
    }
    changed_.notify_all();
    return work;
}

void DecodeChannel::publish(ClipFacts facts, std::optional<ClipSound> sound) {
    {
        std::lock_guard lock(mutex_);
        facts_ = std::move(facts);
        sound_ = std::move(sound);
    }
    changed_.notify_all();
}

// Does not check the queue's length; wait_for_work has made sure of the room, which holds with a
// single decoding thread.
void DecodeChannel::deliver(std::uint64_t generation, std::optional<std::uint64_t> time_ms, Frame buffer) {
    {
        std::lock_guard lock(mutex_);
        // Work handed out for generation 4 fails here once a rewind has made it 5.
        const bool current = generation_ == generation && !restart_;
        if (time_ms && current) {
            queue_.push_back(QueuedFrame{generation, *time_ms, std::move(buffer), nullptr});
        } else {
            // A late end must not count for the new pass, or wait_for_work would stop decoding it.
            if (!time_ms && current) ended_ = true;
            free_list_.push_back(std::move(buffer));
        }
    }
    changed_.notify_all();
}

void DecodeChannel::deliver_kept(std::uint64_t generation, std::uint64_t time_ms, std::shared_ptr<const Frame> frame,
                                 Frame unused) {
    {
        std::lock_guard lock(mutex_);
        if (generation_ == generation && !restart_ && frame) {
            queue_.push_back(QueuedFrame{generation, time_ms, Frame{}, std::move(frame)});
        }
        keep_buffer_locked(std::move(unused));
    }
    changed_.notify_all();
}

// Leaves the entry hollow, so callers erase or overwrite it right after. Needs the mutex held.
void DecodeChannel::recycle_locked(QueuedFrame& queued) {
    if (!queued.kept) free_list_.push_back(std::move(queued.frame));
    queued.kept.reset();
}

void DecodeChannel::keep_buffer_locked(Frame buffer) {
    // Replay hands out no buffers, so empty ones need not pile up here.
    if (buffer.pixels.capacity() > 0) free_list_.push_back(std::move(buffer));
}

void DecodeChannel::finish() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

ChannelState DecodeChannel::state_locked() const {
    ChannelState s;
    for (const QueuedFrame& q : queue_) s.queued.emplace_back(q.generation, q.time_ms);
    s.free_buffers = free_list_.size();
    s.generation = generation_;
    s.published = facts_.has_value();
    s.ended = ended_;
    s.finished = finished_;
    s.restart = restart_;
    s.stop = stop_;
    return s;
}

ChannelState DecodeChannel::state() const {
    std::lock_guard lock(mutex_);
    return state_locked();
}

// ready runs with the mutex held, so it must judge by the state it is given and not call the
// channel, which would lock the same mutex again.
bool DecodeChannel::wait_until(const std::function<bool(const ChannelState&)>& ready,
                               std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return ready(state_locked()); });
}

}  // namespace torva::media
