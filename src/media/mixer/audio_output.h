// The program's one sound output: the device's stream fed by the mixer, and
// the thread "torva-sound" that stops the stream after a stretch of silence
// and moves it to the new default device when the device changes or goes.
// Without a usable output every operation is skipped and delays are 0.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "media/mixer/mixer.h"
#include "media/mixer/output_stream.h"

namespace torva::media {

class AudioOutput {
public:
    using Clock = std::function<std::uint64_t()>;  // monotonic nanoseconds

    // Opens the default device; a failure leaves an output that is not usable
    // until `watch` tells of a device (without a watch, for the whole run).
    explicit AudioOutput(OpenOutput open, Clock monotonic = steady_ns, WatchDevices watch = {});
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool usable() const noexcept { return usable_.load(); }
    std::uint64_t start_voice(VoiceStart start);
    void stop_voice(std::uint64_t id);
    void set_paused(bool paused);
    // Whether the device stream runs now (it stops while the mixer is idle).
    bool stream_started() const;
    // Null until a device was first opened; then kept across devices.
    const Mixer* mixer() const noexcept { return mixer_.get(); }

    // One look of the idle-stop thread, for tests that drive it by hand.
    // Skipped while another thread holds the stream (it is starting a voice
    // or resuming).
    void idle_check();
    // One look at the device, as the thread takes after each wait: opens the
    // default device again when it changed, when the stream's device is
    // gone, or when one appeared while there was none.
    void follow_device();
    // What the device watch calls (any thread); wakes the thread.
    void device_event(DeviceEvent event);

    static std::uint64_t steady_ns();

private:
    // Under stream_lock_.
    void ensure_started();
    void open_stream(std::uint64_t now_ns);
    std::uint64_t clock_ns();
    void idle_loop(const WatchDevices& watch);

    OpenOutput open_;
    Clock monotonic_;
    std::unique_ptr<Mixer> mixer_;  // set once, before the first stream starts
    mutable std::mutex stream_lock_;
    std::unique_ptr<OutputStream> stream_;
    std::atomic<bool> usable_{false};
    bool started_ = false;
    // The stream clock that voices are scheduled on runs on across devices:
    // each new stream's own clock is shifted to continue the last one's.
    std::atomic<std::uint64_t> clock_offset_{0};
    // Without a stream: the last clock reading and its monotonic moment.
    std::uint64_t gone_clock_ns_ = 0;
    std::uint64_t gone_at_ns_ = 0;
    std::atomic<bool> default_changed_{false};
    std::atomic<bool> appeared_{false};

    std::mutex stop_lock_;
    std::condition_variable stop_signal_;
    bool stopping_ = false;
    bool woken_ = false;
    std::thread idle_thread_;
};

}  // namespace torva::media
