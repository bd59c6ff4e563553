// A whole sound decoded up front, and why a sound could not be decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"

namespace torva::media {

struct ClipSound {
    // Interleaved, nominally -1 to 1; shared by every voice that plays it and
    // never written once made.
    std::shared_ptr<const std::vector<float>> samples;
    std::uint32_t sample_rate = 0;  // frames per second
    std::uint16_t channels = 0;

    std::size_t frames() const noexcept { return samples && channels ? samples->size() / channels : 0; }
};

enum class SoundErrorKind : std::uint8_t {
    InputOutput,
    Unsupported,  // a kind of file or stream that is not decoded
    Other,
};

struct SoundError {
    SoundErrorKind kind = SoundErrorKind::Other;
    std::string message;
};

inline Failure<SoundError> sound_failure(SoundErrorKind kind, std::string message) {
    return {SoundError{kind, std::move(message)}};
}

}  // namespace torva::media
