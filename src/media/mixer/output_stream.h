// What the mixer asks of the device's output stream. The Windows shell opens
// the default device through WASAPI; the tests drive a simulated stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/result.h"

namespace torva::media {

enum class SampleFormat : std::uint8_t { F32, I16, I32, U16 };

struct OutputFormat {
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    SampleFormat sample_format = SampleFormat::F32;
};

class OutputStream {
public:
    // Fills `buffer` with `samples` interleaved samples in the stream's format.
    // `callback_ns` is when the callback runs and `playback_ns` when the
    // buffer's first frame will be heard, both on the stream clock. Runs on
    // the stream's own thread.
    using DataCallback =
        std::function<void(void* buffer, std::size_t samples, std::uint64_t callback_ns, std::uint64_t playback_ns)>;

    virtual ~OutputStream() = default;
    virtual OutputFormat format() const = 0;
    // Frames per buffer (the device's default buffer).
    virtual std::uint32_t buffer_frames() const = 0;
    // Nanoseconds of the stream clock.
    virtual std::uint64_t clock_ns() = 0;
    // Errors the stream meets later are its own to ignore; it is never reopened.
    virtual bool start() = 0;
    virtual void stop() = 0;
};

// Opens the default output device in its mix format with the given callback;
// a failure means the program runs without sound.
using OpenOutput = std::function<Result<std::unique_ptr<OutputStream>>(OutputStream::DataCallback)>;

}  // namespace torva::media
