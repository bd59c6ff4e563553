// What the MP4 reader makes of a file: its tracks, their edit lists, the
// full sample tables and the codec of each track's first sample description.
//
// Everything here is owned: no pointer into the file survives the read.
// Sample offsets are byte offsets into the same buffer that was read, which
// the caller keeps for as long as it takes samples from it.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace torva::media {

enum class TrackKind : std::uint8_t { Video, Sound, Other };

struct EditEntry {
    std::uint64_t segment_duration = 0;  // movie timescale units
    std::int64_t media_time = 0;         // track timescale units; negative: an empty edit
};

struct Sample {
    std::uint64_t offset = 0;  // into the file's bytes
    std::uint32_t size = 0;
    std::uint64_t decode_time = 0;        // track timescale units
    std::int64_t composition_offset = 0;  // track timescale units
};

struct SampleCodec {
    struct Av1 {
        std::uint16_t width = 0;
        std::uint16_t height = 0;
    };
    struct Aac {
        std::vector<std::uint8_t> config;  // the AudioSpecificConfig
        std::uint32_t sample_rate = 0;     // integer part of the sample entry's rate
    };
    struct Other {};

    std::variant<Other, Av1, Aac> value;

    const Av1* av1() const noexcept { return std::get_if<Av1>(&value); }
    const Aac* aac() const noexcept { return std::get_if<Aac>(&value); }
    bool is_other() const noexcept { return std::holds_alternative<Other>(value); }
};

struct Track {
    TrackKind kind = TrackKind::Other;
    std::uint32_t timescale = 1;
    std::uint64_t duration = 0;
    std::vector<EditEntry> edits;
    std::vector<Sample> samples;
    SampleCodec codec;
};

struct Movie {
    std::vector<Track> tracks;  // in file order
    std::uint32_t timescale = 1;
};

}  // namespace torva::media
