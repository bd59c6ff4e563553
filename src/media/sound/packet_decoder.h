// One decoder fed packet by packet, its output gathered as floats.
#pragma once

#include "core/result.h"
#include "media/sound/clip_sound.h"
#include "media/sound/library_handles.h"
#include "media/sound/sample_collector.h"

namespace torva::media {

// Sends one packet (or, with null, the end of the stream) and appends every
// buffer that comes out. The error is the library's code, so that the caller
// can tell damaged data from other failures; a failed conversion gives
// `conversion_failed`.
struct DecodeStep {
    int code = 0;
    bool conversion_failed = false;
    SoundError conversion_error;
};

DecodeStep decode_packet(AVCodecContext& decoder, const AVPacket* packet, AVFrame& frame, SampleCollector& out);

// The collected samples as a ClipSound, keeping frames [start, end).
ClipSound make_clip_sound(SampleCollector& collected, std::size_t start, std::size_t end);

}  // namespace torva::media
