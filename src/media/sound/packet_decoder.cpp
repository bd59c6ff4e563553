/*
 * Runs the library's send and receive cycle for one packet, then cuts the gathered floats into a
 * finished clip. Each call receives until the decoder wants more input, so the next send finds it
 * ready to accept a packet.
 */
#include "media/sound/packet_decoder.h"

#include <algorithm>

namespace torva::media {

DecodeStep decode_packet(AVCodecContext& decoder, const AVPacket* packet, AVFrame& frame, SampleCollector& out) {
    DecodeStep step;
    const int sent = avcodec_send_packet(&decoder, packet);
    if (sent < 0 && sent != AVERROR_EOF) {
        step.code = sent;
        return step;
    }
    for (;;) {
        const int received = avcodec_receive_frame(&decoder, &frame);
        // These two codes end a normal step, so `code` stays 0.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return step;
        if (received < 0) {
            step.code = received;
            return step;
        }
        auto appended = out.append(frame);
        av_frame_unref(&frame);
        if (!appended) {
            step.conversion_failed = true;
            step.conversion_error = std::move(appended).error();
            return step;
        }
    }
}

// Needs a nonzero channel count, and moves the samples out of the collector.
ClipSound make_clip_sound(SampleCollector& collected, std::size_t start, std::size_t end) {
    std::vector<float>& samples = collected.samples();
    const std::size_t channels = collected.channels();
    end = std::min(end, samples.size() / channels);
    start = std::min(start, end);
    // The tail goes first, so that `start` still counts from the original beginning. Of 10 stereo
    // frames, keeping [2, 8) drops the last 4 floats, then the first 4, and leaves 12.
    samples.erase(samples.begin() + static_cast<std::ptrdiff_t>(end * channels), samples.end());
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(start * channels));
    samples.shrink_to_fit();
    ClipSound sound;
    sound.samples = std::make_shared<const std::vector<float>>(std::move(samples));
    sound.sample_rate = collected.sample_rate();
    sound.channels = collected.channels();
    return sound;
}

}  // namespace torva::media
