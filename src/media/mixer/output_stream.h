// What the mixer asks of the device's output stream, and how it hears that
// the default device changed. The Windows shell opens the default device
// through WASAPI; the tests drive a simulated stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
    // Other errors the stream meets later are its own to ignore.
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Why the stream's device is gone (unplugged, disabled), once it is; the
    // output then opens the new default device. Any thread.
    virtual std::optional<std::string> lost() const { return std::nullopt; }
};

// Opens the default output device in its mix format with the given callback;
// a failure means no sound until a device appears.
using OpenOutput = std::function<Result<std::unique_ptr<OutputStream>>(OutputStream::DataCallback)>;

enum class DeviceEvent : std::uint8_t {
    DefaultChanged,  // the default output device is another one (or none)
    Appeared,        // a device became usable
};

// Tells of the system's output devices for as long as it lives; the events
// arrive on a thread of the system's own and must be handled quickly.
class DeviceWatch {
public:
    virtual ~DeviceWatch() = default;
};
using DeviceEvents = std::function<void(DeviceEvent)>;
// Made and destroyed on the output's own thread "torva-sound".
using WatchDevices = std::function<std::unique_ptr<DeviceWatch>(DeviceEvents)>;

}  // namespace torva::media
