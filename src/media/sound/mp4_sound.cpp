/*
 * Decodes the AAC samples of an MP4 track into one trimmed sound. The decoder is opened from the
 * track's codec settings, then each sample is copied into a packet and decoded in track order into
 * a shared collector. A final null packet drains what the decoder still holds. Only then is the
 * frame count known, so the edit list is applied last. Silence put in for damaged packets counts
 * as frames there, which keeps the edit's positions in line.
 */
#include <cstdint>
#include <cstring>

#include "media/sound/edit_trim.h"
#include "media/sound/library_error.h"
#include "media/sound/packet_decoder.h"
#include "media/sound/sound_decode.h"

namespace torva::media {

namespace {

// An AAC access unit always carries 1024 frames; a damaged one is replaced by
// that much silence so that the sound keeps its length and its sync.
constexpr std::size_t aac_frame_length = 1024;

// Every early return frees the half-built context through its handle, including the extradata once
// it is attached.
Result<CodecContextHandle, SoundError> open_aac_decoder(const SampleCodec::Aac& aac) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    if (!codec) return sound_failure(SoundErrorKind::Unsupported, "core (codec): unsupported audio codec");
    CodecContextHandle decoder(avcodec_alloc_context3(codec));
    if (!decoder) return Failure<SoundError>{library_error(AVERROR(ENOMEM))};
    if (!aac.config.empty()) {
        const std::size_t size = aac.config.size();
        // The context takes ownership and frees this with the library's allocator, so it must come
        // from av_mallocz. The zeroed padding is there because the library may read past the end
        // of the data.
        decoder->extradata = static_cast<std::uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!decoder->extradata) return Failure<SoundError>{library_error(AVERROR(ENOMEM))};
        std::memcpy(decoder->extradata, aac.config.data(), size);
        decoder->extradata_size = static_cast<int>(size);
    }
    // The context stores the rate as an int. A zero or larger value is left unset, for the decoder
    // to find out for itself.
    if (aac.sample_rate != 0 && aac.sample_rate <= static_cast<std::uint32_t>(INT32_MAX)) {
        decoder->sample_rate = static_cast<int>(aac.sample_rate);
    }
    const int rc = avcodec_open2(decoder.get(), codec, nullptr);
    if (rc < 0) return Failure<SoundError>{library_error(rc)};
    return decoder;
}

}  // namespace

Result<ClipSound, SoundError> decode_mp4_sound(Bytes file, const Track& track, std::uint32_t movie_timescale) {
    const SampleCodec::Aac* aac = track.codec.aac();
    if (!aac) return sound_failure(SoundErrorKind::Unsupported, "the sound track is not AAC");
    auto decoder = open_aac_decoder(*aac);
    if (!decoder) return Failure<SoundError>{std::move(decoder).error()};

    PacketHandle packet(av_packet_alloc());
    FrameHandle frame(av_frame_alloc());
    if (!packet || !frame) return Failure<SoundError>{library_error(AVERROR(ENOMEM))};
    SampleCollector collected;

    for (const Sample& sample : track.samples) {
        // The track came from these bytes, but a sample outside them must
        // never be read whatever the caller passed.
        if (sample.offset > file.size() || sample.size > file.size() - sample.offset) {
            // The first test keeps the subtraction in the second from wrapping. In a file of 100
            // bytes, offset 90 with size 20 fails because only 10 bytes remain.
            return sound_failure(SoundErrorKind::Other, "a sample lies past the end of the file");
        }
        // The packet's allocation adds padding to the size, and the sum must still fit an int.
        if (sample.size > static_cast<std::uint32_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) {
            return Failure<SoundError>{library_error(AVERROR(ENOMEM))};
        }
        // The decoder reads a little past the end of a packet, so each one
        // is copied into a padded buffer of its own.
        const int made = av_new_packet(packet.get(), static_cast<int>(sample.size));
        if (made < 0) return Failure<SoundError>{library_error(made)};
        if (sample.size != 0) std::memcpy(packet->data, file.data() + sample.offset, sample.size);
        const DecodeStep step = decode_packet(**decoder, packet.get(), *frame, collected);
        // Releases this sample's data before any of the returns below and empties the packet for
        // the next av_new_packet.
        av_packet_unref(packet.get());
        if (step.conversion_failed) return Failure<SoundError>{step.conversion_error};
        if (step.code < 0) {
            // Silence needs a channel count, which is known only after a frame has been decoded.
            // Damage before that ends the decoding with an error.
            if (is_damaged_data(step.code) && collected.channels() != 0) {
                collected.append_silence(aac_frame_length);
                continue;
            }
            return Failure<SoundError>{library_error(step.code)};
        }
    }
    const DecodeStep drained = decode_packet(**decoder, nullptr, *frame, collected);
    if (drained.conversion_failed) return Failure<SoundError>{drained.conversion_error};
    // Damage while draining is tolerated once there is sound, but adds no silence, as no packet
    // stands behind it.
    if (drained.code < 0 && !(is_damaged_data(drained.code) && collected.channels() != 0)) {
        return Failure<SoundError>{library_error(drained.code)};
    }

    // Also guards the division below against a channel count of zero.
    if (collected.channels() == 0 || collected.sample_rate() == 0) {
        return sound_failure(SoundErrorKind::Other, "the sound track has no sound");
    }
    const std::size_t frames = collected.samples().size() / collected.channels();
    const FrameRange kept =
        edit_frame_range(track.edits, track.timescale, movie_timescale, collected.sample_rate(), frames);
    return make_clip_sound(collected, kept.start, kept.end);
}

}  // namespace torva::media
