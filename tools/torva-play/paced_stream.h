// An output stream with no device behind it: the mixer's callback runs when
// the tool says time has passed, so the real mixer plays on the tool's clock.
#pragma once

#include <cstdint>
#include <vector>

#include "media/mixer/output_stream.h"

namespace torva::tool {

class PacedStream final : public media::OutputStream {
public:
    explicit PacedStream(DataCallback callback) : callback_(std::move(callback)) {}

    media::OutputFormat format() const override { return {2, 48000, media::SampleFormat::F32}; }
    std::uint32_t buffer_frames() const override { return 480; }
    std::uint64_t clock_ns() override { return clock_ns_; }
    bool start() override { return running_ = true; }
    void stop() override { running_ = false; }

    // Runs the callbacks of every buffer that ends by `ns` on the stream clock.
    void advance_to(std::uint64_t ns) {
        constexpr std::uint64_t buffer_ns = 10'000'000;
        while (clock_ns_ + buffer_ns <= ns) {
            if (running_) callback_(samples_.data(), samples_.size(), clock_ns_, clock_ns_ + latency_ns);
            clock_ns_ += buffer_ns;
        }
    }

private:
    static constexpr std::uint64_t latency_ns = 10'000'000;
    DataCallback callback_;
    std::vector<float> samples_ = std::vector<float>(480 * 2);
    std::uint64_t clock_ns_ = 0;
    bool running_ = false;
};

}  // namespace torva::tool
