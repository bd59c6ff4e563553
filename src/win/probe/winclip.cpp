// A small Windows program that the end-to-end tests run under Wine to see a
// clip's picture and sound start together: it plays a clip in a slot with
// its sound through the WASAPI stream and prints, on the wall clock, when
// the clip's first frame shows:
//   {"usable": true, "first_frame_wall_s": 1767069000.123456, "delay_ms": 41}
//   winclip CLIP.mp4
#include "win/win.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "core/os.h"
#include "player/slot.h"
#include "win/wasapi_output.h"

int wmain(int argc, wchar_t** argv) {
    using namespace torva;
    if (argc < 2) return 2;
    std::string open_error;
    media::AudioOutput output([&](media::OutputStream::DataCallback callback) {
        auto stream = win::open_wasapi_output(std::move(callback));
        if (!stream) open_error = stream.error();
        return stream;
    });
    player::Slot slot(0, &output);
    slot.load(std::filesystem::path(argv[1]), 64, 64, os::now_seconds());
    player::SlotUpdate result = player::SlotUpdate::Nothing;
    while (result == player::SlotUpdate::Nothing) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        result = slot.update(os::now_seconds());
    }
    if (result != player::SlotUpdate::BecameReady) {
        std::printf("{\"ready\": false}\n");
        return 1;
    }
    const double now = os::now_seconds();
    const double wall = static_cast<double>(os::wall_ns()) / 1e9;
    slot.play(1.0, now);
    // The picture's clock starts when the sound is heard; frame 0 shows then.
    const double first_frame = wall + (slot.clock_start() - now);
    while (result != player::SlotUpdate::ClipEnded && result != player::SlotUpdate::FailedWhileShowing) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        result = slot.update(os::now_seconds());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::printf("{\"usable\": %s, \"first_frame_wall_s\": %.6f, \"delay_ms\": %.0f, \"error\": \"%s\"}\n",
                output.usable() ? "true" : "false", first_frame, (slot.clock_start() - now) * 1000.0,
                open_error.c_str());
    return 0;
}
