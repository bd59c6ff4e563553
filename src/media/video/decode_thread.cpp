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

void decode_loop(DecodeChannel& channel, ClipDecoder& clip) {
    for (;;) {
        DecodeWork work = channel.wait_for_work();
        if (work.kind == DecodeWork::Kind::Stop) return;
        if (work.kind == DecodeWork::Kind::Restart) {
            clip.rewind();
            continue;
        }
        // A new buffer starts empty and composition sizes it; a reused one of
        // another size is resized there too.
        auto made = clip.next_frame(work.buffer);
        if (!made) {
            channel.finish();
            return;
        }
        channel.deliver(work.generation, *made, std::move(work.buffer));
    }
}

void decode(const LoadRequest& request) {
    DecodeChannel& channel = *request.channel;
    auto opened = ClipDecoder::open(request.path, request.width, request.height);
    if (!opened) {
        channel.finish();
        return;
    }
    ClipDecoder& clip = **opened;
    channel.publish(clip.facts(), std::move(clip.sound()));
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
        request.channel->finish();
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
