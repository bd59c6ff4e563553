// An output stream on a simulated clock: each pump() is one device callback,
// so mixer timing is tested to the nanosecond.
#pragma once

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/mixer/output_stream.h"

class SimulatedStream final : public torva::media::OutputStream {
public:
    SimulatedStream(torva::media::OutputFormat format, std::uint32_t buffer_frames, DataCallback callback,
                    std::uint64_t latency_ns = 15'000'000)
        : format_(format), frames_(buffer_frames), callback_(std::move(callback)), latency_ns_(latency_ns) {}

    torva::media::OutputFormat format() const override { return format_; }
    std::uint32_t buffer_frames() const override { return frames_; }
    std::uint64_t clock_ns() override {
        if (on_clock) on_clock();
        return clock_;
    }
    bool start() override {
        ++starts;
        running = true;
        return true;
    }
    void stop() override {
        ++stops;
        running = false;
    }

    // One callback; returns the samples as floats (whatever the format, for
    // F32 streams only the bytes are meaningful as floats).
    std::vector<float> pump() {
        const std::size_t samples = std::size_t{frames_} * format_.channels;
        std::vector<float> out(samples);
        callback_(out.data(), samples, clock_, clock_ + latency_ns_);
        clock_ += static_cast<std::uint64_t>(frames_ * 1e9 / format_.sample_rate);
        return out;
    }
    void advance(std::uint64_t ns) { clock_ += ns; }
    std::optional<std::string> lost() const override { return lost_reason; }

    std::optional<std::string> lost_reason;  // set when the device goes away

    // Runs at each read of the clock, to put another thread's look in there.
    std::function<void()> on_clock;
    int starts = 0;
    int stops = 0;
    bool running = false;

private:
    torva::media::OutputFormat format_;
    std::uint32_t frames_;
    DataCallback callback_;
    std::uint64_t latency_ns_;
    std::uint64_t clock_ = 1'000'000'000;
};
