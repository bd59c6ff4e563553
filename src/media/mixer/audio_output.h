// The program's one sound output: the device's stream fed by the mixer, and
// the thread "torva-sound" that stops the stream after a stretch of silence.
// Without a usable output every operation is skipped and delays are 0.
#pragma once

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

    // Opens the default device; a failure leaves an output that is not usable.
    explicit AudioOutput(const OpenOutput& open, Clock monotonic = steady_ns);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool usable() const noexcept { return mixer_ != nullptr; }
    std::uint64_t start_voice(VoiceStart start);
    void stop_voice(std::uint64_t id);
    void set_paused(bool paused);
    // Whether the device stream runs now (it stops while the mixer is idle).
    bool stream_started() const;
    const Mixer* mixer() const noexcept { return mixer_.get(); }

    // One look of the idle-stop thread, for tests that drive it by hand.
    // Skipped while another thread holds the stream (it is starting a voice
    // or resuming).
    void idle_check();

    static std::uint64_t steady_ns();

private:
    void ensure_started();  // under stream_lock_
    void idle_loop();

    Clock monotonic_;
    std::unique_ptr<Mixer> mixer_;
    std::unique_ptr<OutputStream> stream_;
    mutable std::mutex stream_lock_;
    bool started_ = false;

    std::mutex stop_lock_;
    std::condition_variable stop_signal_;
    bool stopping_ = false;
    std::thread idle_thread_;
};

}  // namespace torva::media
