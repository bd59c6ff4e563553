// The decoding thread of one loaded clip: it opens the clip, publishes its
// facts and sound, and keeps up to three composed frames queued until the
// slot asks it to stop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/result.h"
#include "media/video/decode_channel.h"
#include "media/video/replay_cache.h"

namespace torva::media {

struct LoadRequest {
    std::filesystem::path path;
    std::uint32_t width = 0;  // the window's drawing size in pixels
    std::uint32_t height = 0;
    std::shared_ptr<DecodeChannel> channel;
    // Where whole passes are kept and found again; without one every pass
    // is decoded.
    std::shared_ptr<ReplayCache> replay = nullptr;
};

// Starts the thread "torva-decode" and lets go of it; it keeps the channel
// alive for as long as it runs. On failure nothing was started and the
// caller marks the channel finished.
Status<> start_decoding(LoadRequest request);

// The thread's whole life, on the calling thread: returns once the channel
// asks it to stop, or after it marked the channel finished.
void run_decoding(const LoadRequest& request) noexcept;

}  // namespace torva::media
