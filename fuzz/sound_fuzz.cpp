// Any byte string, under any of the names a sound file might have, must give
// a sound or a message: never a crash, a hang or a read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
#include <libavutil/log.h>
}

#include "media/sound/sound_decode.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const names[] = {"sound.mp3", "sound.wav", "sound.m4a", "sound"};
    const char* name = names[data[0] % 4];
    const torva::media::Bytes file(data + 1, size - 1);
    const auto sound = torva::media::decode_sound_file(file, name);
    if (!sound.ok()) {
        if (sound.error().message.empty()) std::abort();
        return 0;
    }
    if (!sound->samples || sound->channels == 0 || sound->sample_rate == 0) std::abort();
    if (sound->samples->size() % sound->channels != 0) std::abort();
    return 0;
}
