#include "media/video/decode_thread.h"

#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/os.h"
#include "media/video/clip_decoder.h"

namespace torva::media {

namespace {

// Where the thread takes the frames of the current pass from: the cache,
// when the pass is kept there, or the decoder, recording the pass for it.
class PassSource {
public:
    // `identity` is taken before the file is read, so that a file replaced
    // meanwhile is never kept under the old one's name.
    PassSource(const LoadRequest& request, std::optional<ClipIdentity> identity, const ClipFacts& facts) {
        if (!request.replay || !identity) return;
        cache_ = request.replay.get();
        key_ = ReplayKey{std::move(*identity), request.width, request.height};
        const std::uint64_t frame_bytes = std::uint64_t{request.width} * request.height * 4u;
        recorder_.emplace(cache_->budget(), frame_bytes * facts.frame_count);
        replay_ = cache_->find(key_);
    }

    // Back to the first frame; false when the decoder is to go back too.
    bool restart() {
        next_ = 0;
        replay_ = cache_ ? cache_->find(key_) : nullptr;
        if (!replay_ && recorder_) recorder_->restart();
        return replay_ != nullptr;
    }

    // The replayed pass, held for as long as it plays even when the cache
    // lets go of it meanwhile.
    const ReplayPass* replaying() const noexcept { return replay_.get(); }
    std::size_t take_next() noexcept { return next_++; }

    void decoded(const Frame& frame, std::uint64_t time_ms) {
        if (recorder_) recorder_->add(frame, time_ms);
    }
    void ended() {
        if (!recorder_) return;
        if (auto pass = recorder_->finish()) cache_->insert(key_, std::move(pass));
    }

private:
    ReplayCache* cache_ = nullptr;
    ReplayKey key_;
    std::optional<PassRecorder> recorder_;
    std::shared_ptr<const ReplayPass> replay_;
    std::size_t next_ = 0;
};

void decode_loop(DecodeChannel& channel, ClipDecoder& clip, PassSource& source) {
    for (;;) {
        DecodeWork work = channel.wait_for_work();
        if (work.kind == DecodeWork::Kind::Stop) return;
        if (work.kind == DecodeWork::Kind::Restart) {
            // A replayed pass leaves the decoder where it was: a decoded pass
            // after it goes back to the first sample first, as always.
            if (!source.restart()) clip.rewind();
            continue;
        }
        if (const ReplayPass* pass = source.replaying()) {
            const std::size_t i = source.take_next();
            if (i < pass->frames.size()) {
                channel.deliver_kept(work.generation, pass->times_ms[i], pass->frames[i], std::move(work.buffer));
            } else {
                channel.deliver(work.generation, std::nullopt, std::move(work.buffer));
            }
            continue;
        }
        // A new buffer starts empty and composition sizes it; a reused one of
        // another size is resized there too.
        auto made = clip.next_frame(work.buffer);
        if (!made) {
            channel.finish();
            return;
        }
        if (*made) source.decoded(work.buffer, **made);
        else source.ended();
        channel.deliver(work.generation, *made, std::move(work.buffer));
    }
}

void decode(const LoadRequest& request) {
    DecodeChannel& channel = *request.channel;
    std::optional<ClipIdentity> identity;
    if (request.replay) identity = identify_clip(request.path);
    auto opened = ClipDecoder::open(request.path, request.width, request.height);
    if (!opened) {
        channel.finish();
        return;
    }
    ClipDecoder& clip = **opened;
    PassSource source(request, std::move(identity), clip.facts());
    channel.publish(clip.facts(), std::move(clip.sound()));
    decode_loop(channel, clip, source);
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
