/*
 * Turns a whole sound file held in memory into one ClipSound. The bytes choose the path: an MP4
 * container is parsed by read_movie and its first sound track goes to decode_mp4_sound, while
 * other data is probed, demuxed and decoded through FFmpeg. On the second path packets run from
 * the demuxer through the decoder into a SampleCollector, and a last call without a packet drains
 * the decoder. Input, container and decoder live in local objects, so an early return gives them
 * up in reverse order.
 */
#include <array>
#include <string>

#include "media/mp4/mp4_reader.h"
#include "media/sound/format_probe.h"
#include "media/sound/library_error.h"
#include "media/sound/memory_input.h"
#include "media/sound/packet_decoder.h"
#include "media/sound/sound_decode.h"

namespace torva::media {

namespace {

// The decoders the Windows build compiles in; the same list here keeps both
// builds decoding the same files.
constexpr std::array<AVCodecID, 11> decodable_codecs = {
    AV_CODEC_ID_AAC,       AV_CODEC_ID_MP3,       AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S24LE,
    AV_CODEC_ID_PCM_S32LE, AV_CODEC_ID_PCM_F32LE, AV_CODEC_ID_PCM_F64LE, AV_CODEC_ID_PCM_U8,
    AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_ALAW,  AV_CODEC_ID_PCM_MULAW,
};

bool decodable(AVCodecID id) {
    for (const AVCodecID known : decodable_codecs) {
        if (known == id) return true;
    }
    return false;
}

Result<ClipSound, SoundError> decode_mp4_file(Bytes file) {
    auto movie = read_movie(file);
    if (!movie) return sound_failure(SoundErrorKind::Other, std::move(movie).error());
    for (const Track& track : movie->tracks) {
        if (track.kind == TrackKind::Sound) return decode_mp4_sound(file, track, movie->timescale);
    }
    return sound_failure(SoundErrorKind::Other, "the file has no sound track");
}

// The container reads through the context of `input`, so `input` has to outlive the returned
// handle; decode_probed_file declares it first, so it is destroyed after the container.
Result<FormatContextHandle, SoundError> open_demuxer(MemoryInput& input, const AVInputFormat* format) {
    if (!input.context()) return Failure<SoundError>{library_error(AVERROR(ENOMEM))};
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) return Failure<SoundError>{library_error(AVERROR(ENOMEM))};
    raw->pb = input.context();
    AVDictionary* options = nullptr;
    // Edit lists are applied to clip sounds only; a sound file plays as stored.
    av_dict_set(&options, "ignore_editlist", "1", 0);
    const int rc = avformat_open_input(&raw, "", format, &options);  // frees `raw` on failure
    // avformat_open_input replaces the dictionary with the entries it did not use, so it is freed
    // here on success and failure alike.
    av_dict_free(&options);
    if (rc < 0) return Failure<SoundError>{library_error(rc)};
    return FormatContextHandle(raw);
}

Result<CodecContextHandle, SoundError> open_decoder(const AVCodecParameters& parameters) {
    // The list is checked before the library is asked, so an FFmpeg build with more decoders still
    // refuses the same files. A listed codec that the library lacks gets the same message below.
    if (!decodable(parameters.codec_id)) {
        return sound_failure(SoundErrorKind::Unsupported, "core (codec): unsupported audio codec");
    }
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) return sound_failure(SoundErrorKind::Unsupported, "core (codec): unsupported audio codec");
    CodecContextHandle decoder(avcodec_alloc_context3(codec));
    if (!decoder) return Failure<SoundError>{library_error(AVERROR(ENOMEM))};
    int rc = avcodec_parameters_to_context(decoder.get(), &parameters);
    // Encoder delay and padding stay in: no gapless trimming on this path.
    decoder->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    // The flag above has to be set before the codec is opened. If copying the parameters failed,
    // the open is skipped and that first error is the one reported.
    if (rc >= 0) rc = avcodec_open2(decoder.get(), codec, nullptr);
    if (rc < 0) return Failure<SoundError>{library_error(rc)};
    return decoder;
}

// The first audio stream marked as the default, else the first audio stream.
// Chosen by hand because the library's own choice wants a rate and channel
// count, which an MP3 stream only has once frames have been decoded.
int default_audio_stream(const AVFormatContext& container) {
    // -1 stands for no audio stream. With a video stream, an audio stream and a second audio
    // stream marked default, the result is 2; without the mark it is 1.
    int first = -1;
    for (unsigned i = 0; i < container.nb_streams; ++i) {
        const AVStream* stream = container.streams[i];
        if (!stream->codecpar || stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        if (stream->disposition & AV_DISPOSITION_DEFAULT) return static_cast<int>(i);
        if (first < 0) first = static_cast<int>(i);
    }
    return first;
}

Result<ClipSound, SoundError> decode_probed_file(Bytes file, std::string_view path) {
    const AVInputFormat* format = probe_sound_format(file, file_extension(path));
    if (!format) {
        return sound_failure(SoundErrorKind::Unsupported, "not a sound file the player decodes (MP3, M4A, WAV)");
    }
    MemoryInput input(file);
    auto demuxer = open_demuxer(input, format);
    if (!demuxer) return Failure<SoundError>{std::move(demuxer).error()};
    AVFormatContext& container = **demuxer;

    const int stream_index = default_audio_stream(container);
    if (stream_index < 0) return sound_failure(SoundErrorKind::Other, "the file has no sound track");
    const AVCodecParameters* parameters = container.streams[stream_index]->codecpar;
    if (!parameters || parameters->codec_id == AV_CODEC_ID_NONE) {
        return sound_failure(SoundErrorKind::Other, "the sound track has no codec");
    }
    auto decoder = open_decoder(*parameters);
    if (!decoder) return Failure<SoundError>{std::move(decoder).error()};

    PacketHandle packet(av_packet_alloc());
    FrameHandle frame(av_frame_alloc());
    if (!packet || !frame) return Failure<SoundError>{library_error(AVERROR(ENOMEM))};
    SampleCollector collected;
    for (;;) {
        const int read = av_read_frame(&container, packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) return Failure<SoundError>{library_error(read)};
        if (packet->stream_index != stream_index) {
            av_packet_unref(packet.get());
            continue;
        }
        const DecodeStep step = decode_packet(**decoder, packet.get(), *frame, collected);
        // av_read_frame does not release what the packet held before, so the packet is
        // unreferenced ahead of the next read. `step` carries its own codes and can still be
        // tested afterwards.
        av_packet_unref(packet.get());
        if (step.conversion_failed) return Failure<SoundError>{step.conversion_error};
        // A packet whose code is_damaged_data accepts does not end the loop: the samples collected
        // so far are kept and the next packet is read.
        if (step.code < 0 && !is_damaged_data(step.code)) return Failure<SoundError>{library_error(step.code)};
    }
    // Without this call, frames the decoder still holds back would be missing from the end of the
    // sound.
    const DecodeStep drained = decode_packet(**decoder, nullptr, *frame, collected);
    if (drained.conversion_failed) return Failure<SoundError>{drained.conversion_error};
    if (drained.code < 0 && !is_damaged_data(drained.code)) return Failure<SoundError>{library_error(drained.code)};

    // This test also keeps the division below from dividing by zero.
    if (collected.channels() == 0 || collected.sample_rate() == 0) {
        return sound_failure(SoundErrorKind::Other, "the sound file has no sound");
    }
    // samples() counts single values across the channels, so 96000 values in 2 channels make 48000
    // frames. Starting at 0 with the full count keeps everything.
    return make_clip_sound(collected, 0, collected.samples().size() / collected.channels());
}

}  // namespace

Result<ClipSound, SoundError> decode_sound_file(Bytes file, std::string_view path) {
    // There is no second try: an MP4 that fails here is not passed on to the FFmpeg probe.
    if (looks_like_mp4(file)) return decode_mp4_file(file);
    return decode_probed_file(file, path);
}

}  // namespace torva::media
