// A small Windows program that the end-to-end tests run under Wine to hear
// what the program's sound output does: it decodes a sound file, plays it
// once through the WASAPI stream and the mixer, and prints one JSON line:
//   {"usable": true, "channels": 2, "sample_rate": 48000, "format": "f32", "delay_ms": 41, "frames": 24000}
// or {"usable": false, "error": "..."} when there is no usable output.
//   winplay FILE [EXTRA_SECONDS]
//   winplay FILE --follow SECONDS   play it looping for that long, following
//                                   the default device as it changes
// The output's own lines ("[app] ...") go to the standard error stream.
#include "win/win.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/read_file.h"
#include "media/mixer/audio_output.h"
#include "media/sound/sound_decode.h"
#include "win/wasapi_output.h"

namespace {

const char* format_name(torva::media::SampleFormat f) {
    switch (f) {
        case torva::media::SampleFormat::F32: return "f32";
        case torva::media::SampleFormat::I16: return "i16";
        case torva::media::SampleFormat::I32: return "i32";
        case torva::media::SampleFormat::U16: return "u16";
    }
    return "?";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    using namespace torva;
    if (argc < 2) return 2;
    // An unreadable file decodes as no bytes: the decoder's refusal is the answer.
    const auto read = read_file_bytes(std::filesystem::path(argv[1]));
    const std::vector<std::uint8_t> bytes = read ? *read : std::vector<std::uint8_t>{};
    auto sound = media::decode_sound_file(media::Bytes(bytes.data(), bytes.size()), win::narrow(argv[1]));
    if (!sound) {
        std::printf("{\"decoded\": false, \"error\": \"%s\"}\n", sound.error().message.c_str());
        return 1;
    }
    const bool follow = argc > 3 && std::wstring(argv[2]) == L"--follow";
    std::string open_error;
    media::AudioOutput output(
        [&](media::OutputStream::DataCallback callback) {
            auto stream = win::open_wasapi_output(std::move(callback));
            if (!stream) open_error = stream.error();
            return stream;
        },
        media::AudioOutput::steady_ns, follow ? media::WatchDevices(win::watch_wasapi_devices) : media::WatchDevices());
    if (follow) {
        // Without a device at first, the sound starts once one is there.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(_wtof(argv[3]) * 1000));
        bool playing = false;
        while (std::chrono::steady_clock::now() < until) {
            if (!playing && output.usable()) {
                const std::uint64_t delay = output.start_voice(media::VoiceStart{1, *sound, 1.0f, true, false, 0.0, 1.0f});
                std::fprintf(stderr, "[probe] playing, delay %llu ms\n", static_cast<unsigned long long>(delay));
                playing = delay > 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::printf("{\"usable\": %s, \"played\": %s}\n", output.usable() ? "true" : "false", playing ? "true" : "false");
        return 0;
    }
    if (!output.usable()) {
        std::printf("{\"usable\": false, \"error\": \"%s\"}\n", open_error.c_str());
        return 0;
    }
    const media::OutputFormat f = output.mixer()->format();
    const std::size_t frames = sound->frames();
    const std::uint32_t rate = sound->sample_rate;
    const std::uint64_t delay = output.start_voice(media::VoiceStart{1, std::move(sound.value()), 1.0f, false, false, 0.0, 1.0f});
    // Plays to its end, then a little silence so the tail reaches the device.
    const double extra = argc > 2 ? _wtof(argv[2]) : 0.3;
    const auto limit = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<long long>(static_cast<double>(frames) * 1000.0 / rate + 5000));
    while (output.mixer()->voice_count() > 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(extra * 1000)));
    std::printf("{\"usable\": true, \"channels\": %u, \"sample_rate\": %u, \"format\": \"%s\", \"delay_ms\": %llu, "
                "\"frames\": %zu, \"finished\": %s}\n",
                static_cast<unsigned>(f.channels), static_cast<unsigned>(f.sample_rate), format_name(f.sample_format),
                static_cast<unsigned long long>(delay), frames, output.mixer()->voice_count() == 0 ? "true" : "false");
    return 0;
}
