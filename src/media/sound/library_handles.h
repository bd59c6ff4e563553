// Owning handles for the audio library's objects, so that every early return
// releases what was made.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace torva::media {

// The library's free functions take the address of a pointer and null it. Here that is only the
// deleter's own copy, and unique_ptr does not call a deleter for null.
struct CodecContextFree {
    void operator()(AVCodecContext* p) const noexcept { avcodec_free_context(&p); }
};
struct FrameFree {
    void operator()(AVFrame* p) const noexcept { av_frame_free(&p); }
};
struct PacketFree {
    void operator()(AVPacket* p) const noexcept { av_packet_free(&p); }
};
struct ResamplerFree {
    void operator()(SwrContext* p) const noexcept { swr_free(&p); }
};
// Closes an opened input as well as freeing it. An AVIOContext that the caller supplied is not
// freed with it and stays the caller's to release.
struct FormatContextClose {
    void operator()(AVFormatContext* p) const noexcept { avformat_close_input(&p); }
};

using CodecContextHandle = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FrameHandle = std::unique_ptr<AVFrame, FrameFree>;
using PacketHandle = std::unique_ptr<AVPacket, PacketFree>;
using ResamplerHandle = std::unique_ptr<SwrContext, ResamplerFree>;
using FormatContextHandle = std::unique_ptr<AVFormatContext, FormatContextClose>;

}  // namespace torva::media
