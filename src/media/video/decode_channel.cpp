#include "media/video/decode_channel.h"

#include <utility>

namespace torva::media {

void rewind(DecodeChannel& channel) {
    {
        std::lock_guard lock(channel.mutex);
        ++channel.generation;
        channel.restart = true;
        channel.ended = false;
        for (QueuedFrame& queued : channel.queue) channel.free_list.push_back(std::move(queued.frame));
        channel.queue.clear();
    }
    channel.changed.notify_all();
}

void request_stop(DecodeChannel& channel) {
    {
        std::lock_guard lock(channel.mutex);
        channel.stop = true;
    }
    channel.changed.notify_all();
}

void hand_back(DecodeChannel& channel, Frame frame) {
    {
        std::lock_guard lock(channel.mutex);
        channel.free_list.push_back(std::move(frame));
    }
    channel.changed.notify_all();
}

}  // namespace torva::media
