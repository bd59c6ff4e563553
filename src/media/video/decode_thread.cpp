#include "media/video/decode_thread.h"

#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/os.h"
#include "media/video/clip_decoder.h"

namespace torva::media {

namespace {

void mark_finished(DecodeChannel& channel) {
    {
        std::lock_guard lock(channel.mutex);
        channel.finished = true;
    }
    channel.changed.notify_all();
}

// Waits until there is room in the queue (or a request), then takes a
// buffer and notes the generation, all under one lock so that a rewind in
// between cannot pass for the current pass. False when asked to stop.
bool wait_for_work(DecodeChannel& channel, ClipDecoder& clip, Frame& buffer, std::uint64_t& generation) {
    for (;;) {
        std::unique_lock lock(channel.mutex);
        channel.changed.wait(lock, [&] {
            return channel.stop || channel.restart || (!channel.ended && channel.queue.size() < frames_ahead);
        });
        if (channel.stop) return false;
        if (channel.restart) {
            channel.restart = false;
            channel.ended = false;
            lock.unlock();
            channel.changed.notify_all();
            clip.rewind();
            continue;
        }
        const bool reused = !channel.free_list.empty();
        if (reused) {
            buffer = std::move(channel.free_list.back());
            channel.free_list.pop_back();
        }
        generation = channel.generation;
        lock.unlock();
        if (reused) channel.changed.notify_all();
        return true;
    }
}

void decode_loop(DecodeChannel& channel, ClipDecoder& clip) {
    for (;;) {
        // A new buffer starts empty and composition sizes it; a reused one of
        // another size is resized there too.
        Frame buffer;
        std::uint64_t generation = 0;
        if (!wait_for_work(channel, clip, buffer, generation)) return;
        auto made = clip.next_frame(buffer);
        {
            std::lock_guard lock(channel.mutex);
            const bool current = channel.generation == generation && !channel.restart;
            if (!made) {
                channel.finished = true;
            } else if (made->has_value() && current) {
                channel.queue.push_back(QueuedFrame{generation, **made, std::move(buffer)});
            } else {
                if (!made->has_value() && current) channel.ended = true;
                channel.free_list.push_back(std::move(buffer));
            }
        }
        channel.changed.notify_all();
        if (!made) return;
    }
}

void decode(const LoadRequest& request) {
    DecodeChannel& channel = *request.channel;
    auto opened = ClipDecoder::open(request.path, request.width, request.height);
    if (!opened) {
        mark_finished(channel);
        return;
    }
    ClipDecoder& clip = **opened;
    {
        std::lock_guard lock(channel.mutex);
        channel.facts = clip.facts();
        channel.sound = std::move(clip.sound());
    }
    channel.changed.notify_all();
    decode_loop(channel, clip);
}

}  // namespace

void run_decoding(const LoadRequest& request) noexcept {
    if (!request.channel) return;
    try {
        decode(request);
    } catch (...) {
        // Out of memory is the one thing that throws here; the clip fails
        // like any other broken clip.
        try {
            mark_finished(*request.channel);
        } catch (...) {
        }
    }
}

Status<> start_decoding(LoadRequest request) {
    try {
        std::thread thread([request = std::move(request)] {
            os::set_thread_name("torva-decode");
            run_decoding(request);
        });
        thread.detach();
    } catch (const std::system_error& error) {
        return fail(std::string("cannot start the decoding thread: ") + error.what());
    } catch (...) {
        return fail("cannot start the decoding thread");
    }
    return done();
}

}  // namespace torva::media
