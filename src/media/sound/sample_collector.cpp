/*
 * Converts decoded frames to interleaved floats and appends them to one growing vector. The
 * converter is kept between frames and rebuilt when the format, rate or layout changes. The rate
 * and channel count are set only after a successful conversion, so a channel count of 0 means that
 * nothing has been decoded yet.
 */
#include "media/sound/sample_collector.h"

#include <limits>

#include "media/sound/library_error.h"

namespace torva::media {

namespace {

// The converter only changes the sample format, so it needs a layout it can
// work with; an unordered one of the same width stands for itself.
AVChannelLayout usable_layout(const AVChannelLayout& layout) {
    AVChannelLayout out{};
    // av_channel_layout_check returns 0 for a layout that is not valid, so that case gets the
    // default layout too.
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&layout) == 0) {
        av_channel_layout_default(&out, layout.nb_channels);
    } else {
        av_channel_layout_copy(&out, &layout);
    }
    return out;
}

}  // namespace

Status<SoundError> SampleCollector::prepare_converter(const AVFrame& frame) {
    // The comparison uses the frame's own layout, not the substitute from usable_layout. Otherwise
    // a stream with an unordered layout could rebuild the converter for every frame.
    if (converter_ && converter_format_ == frame.format && converter_rate_ == frame.sample_rate &&
        av_channel_layout_compare(&converter_layout_, &frame.ch_layout) == 0) {
        return Done{};
    }
    // Dropped before the new one is built, so that after a failure the null converter forces a
    // rebuild on the next call.
    converter_.reset();
    av_channel_layout_uninit(&converter_layout_);
    AVChannelLayout layout = usable_layout(frame.ch_layout);
    SwrContext* raw = nullptr;
    // Input and output share the same layout and rate, so only the sample format changes and the
    // frame count stays the same.
    int rc = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_FLT, frame.sample_rate, &layout,
                                 static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    // Taken over before the result is checked, so that a failed swr_init still frees it.
    ResamplerHandle converter(raw);
    if (rc >= 0) rc = swr_init(converter.get());
    if (rc < 0) return Failure<SoundError>{library_error(rc)};
    converter_ = std::move(converter);
    converter_format_ = frame.format;
    converter_rate_ = frame.sample_rate;
    av_channel_layout_copy(&converter_layout_, &frame.ch_layout);
    return Done{};
}

Status<SoundError> SampleCollector::append(const AVFrame& frame) {
    const int channels = frame.ch_layout.nb_channels;
    if (channels <= 0 || channels > std::numeric_limits<std::uint16_t>::max() || frame.sample_rate <= 0) {
        return sound_failure(SoundErrorKind::Other, "malformed stream: a decoded buffer has no channels or rate");
    }
    if (frame.nb_samples <= 0) return Done{};
    if (auto ready = prepare_converter(frame); !ready) return Failure<SoundError>{std::move(ready).error()};

    const std::size_t before = samples_.size();
    const auto count = static_cast<std::size_t>(frame.nb_samples) * static_cast<std::size_t>(channels);
    // Makes room for the whole frame first, as the converter writes straight into the vector. A
    // stereo frame of 1024 adds 2048 floats.
    samples_.resize(before + count);
    auto* out = reinterpret_cast<std::uint8_t*>(samples_.data() + before);
    const int converted = swr_convert(converter_.get(), &out, frame.nb_samples,
                                      const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    if (converted < 0) {
        // Removes the unwritten room, so a failed frame leaves the earlier samples as they were.
        samples_.resize(before);
        return Failure<SoundError>{library_error(converted)};
    }
    // swr_convert returns frames per channel, so the vector is cut to what was really written.
    samples_.resize(before + static_cast<std::size_t>(converted) * static_cast<std::size_t>(channels));
    sample_rate_ = static_cast<std::uint32_t>(frame.sample_rate);
    channels_ = static_cast<std::uint16_t>(channels);
    return Done{};
}

// Before the first converted frame the channel count is 0 and this adds nothing.
void SampleCollector::append_silence(std::size_t frames) { samples_.resize(samples_.size() + frames * channels_, 0.0f); }

}  // namespace torva::media
