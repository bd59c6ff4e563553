// Gathers decoded buffers as interleaved 32-bit floats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/result.h"
#include "media/sound/clip_sound.h"
#include "media/sound/library_handles.h"

namespace torva::media {

class SampleCollector {
public:
    SampleCollector() = default;
    SampleCollector(const SampleCollector&) = delete;
    SampleCollector& operator=(const SampleCollector&) = delete;
    ~SampleCollector() { av_channel_layout_uninit(&converter_layout_); }

    // Converts the frame with the library's own conversion and appends it;
    // the rate and channel count become the frame's.
    Status<SoundError> append(const AVFrame& frame);
    // Appends `frames` frames of zeros at the current channel count.
    void append_silence(std::size_t frames);

    std::uint32_t sample_rate() const noexcept { return sample_rate_; }
    std::uint16_t channels() const noexcept { return channels_; }
    std::vector<float>& samples() noexcept { return samples_; }

private:
    Status<SoundError> prepare_converter(const AVFrame& frame);

    std::vector<float> samples_;
    std::uint32_t sample_rate_ = 0;
    std::uint16_t channels_ = 0;

    ResamplerHandle converter_;
    int converter_format_ = -1;
    int converter_rate_ = 0;
    AVChannelLayout converter_layout_{};
};

}  // namespace torva::media
