/*
 * Builds JSON by plain string concatenation: a movie report nests one object per track, and each
 * of those nests its edits, its first and last sample and its codec. String values are fixed names
 * or hex digits, so nothing needs escaping; a field holding free text would. The helpers keep no
 * state and only read what they are given.
 */
#include "media_report.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace torva::media {

namespace {

const char* kind_name(TrackKind kind) {
    switch (kind) {
        case TrackKind::Video: return "Video";
        case TrackKind::Sound: return "Sound";
        case TrackKind::Other: break;
    }
    return "Other";
}

// Writes two lowercase digits per byte, high half first, so the bytes 0x12 0x0a become 120a and an
// empty vector gives an empty string.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

std::string sample_json(const Sample* sample) {
    if (!sample) return "null";
    return "{\"offset\": " + std::to_string(sample->offset) + ", \"size\": " + std::to_string(sample->size) +
           ", \"decode_time\": " + std::to_string(sample->decode_time) +
           ", \"composition_offset\": " + std::to_string(sample->composition_offset) + "}";
}

std::string codec_json(const SampleCodec& codec) {
    if (const auto* av1 = codec.av1()) {
        return "{\"type\": \"Av1\", \"width\": " + std::to_string(av1->width) +
               ", \"height\": " + std::to_string(av1->height) + "}";
    }
    if (const auto* aac = codec.aac()) {
        return "{\"type\": \"Aac\", \"config\": \"" + hex(aac->config) +
               "\", \"sample_rate\": " + std::to_string(aac->sample_rate) + "}";
    }
    return "{\"type\": \"Other\"}";
}

std::string track_json(const Track& track) {
    std::string edits;
    for (const EditEntry& edit : track.edits) {
        if (!edits.empty()) edits += ", ";
        edits += "{\"segment_duration\": " + std::to_string(edit.segment_duration) +
                 ", \"media_time\": " + std::to_string(edit.media_time) + "}";
    }
    // A track without samples reports null for both, since front and back on an empty vector are
    // undefined. With one sample both pointers name the same element.
    const Sample* first = track.samples.empty() ? nullptr : &track.samples.front();
    const Sample* last = track.samples.empty() ? nullptr : &track.samples.back();
    return std::string("{\"kind\": \"") + kind_name(track.kind) + "\", \"timescale\": " +
           std::to_string(track.timescale) + ", \"duration\": " + std::to_string(track.duration) + ", \"edits\": [" +
           edits + "], \"samples\": " + std::to_string(track.samples.size()) + ", \"first_sample\": " +
           sample_json(first) + ", \"last_sample\": " + sample_json(last) + ", \"codec\": " +
           codec_json(track.codec) + "}";
}

}  // namespace

std::string movie_report(const Movie& movie) {
    std::string tracks;
    for (const Track& track : movie.tracks) {
        if (!tracks.empty()) tracks += ", ";
        tracks += track_json(track);
    }
    return "{\"timescale\": " + std::to_string(movie.timescale) + ", \"tracks\": [" + tracks + "]}";
}

std::string sound_report(const ClipSound& sound) {
    float peak = 0;
    if (sound.samples) {
        for (const float s : *sound.samples) {
            // Infinities and NaN are left out because JSON has no number for them. Samples of -0.5
            // and 0.25 give a peak of 0.5; no samples give 0.
            if (std::isfinite(s)) peak = std::fmax(peak, std::fabs(s));
        }
    }
    char number[32];
    // Nine significant digits are enough to get the same float back when the text is read.
    std::snprintf(number, sizeof number, "%.9g", static_cast<double>(peak));
    return "{\"sample_rate\": " + std::to_string(sound.sample_rate) + ", \"channels\": " +
           std::to_string(sound.channels) + ", \"frames\": " + std::to_string(sound.frames()) +
           ", \"peak\": " + number + "}";
}

}  // namespace torva::media
