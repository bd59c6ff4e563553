// One clip from its file to composed frames, without threads: the decoding
// thread runs it against its channel, and the tools run it directly so that
// they can show the messages the thread keeps to itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/result.h"
#include "media/mp4/movie.h"
#include "media/sound/clip_sound.h"
#include "media/video/av1_decoder.h"
#include "media/video/clip_facts.h"
#include "media/video/composer.h"
#include "media/video/frame.h"

namespace torva::media {

class ClipDecoder {
public:
    // Reads and checks the file, opens the decoder and decodes the sound, in
    // that order; the first failure is the result.
    static Result<std::unique_ptr<ClipDecoder>> open(const std::filesystem::path& path, std::uint32_t width,
                                                     std::uint32_t height);
    // The same for a file already in memory.
    static Result<std::unique_ptr<ClipDecoder>> open_bytes(std::vector<std::uint8_t> file, std::uint32_t width,
                                                           std::uint32_t height);

    const ClipFacts& facts() const noexcept { return facts_; }
    // Absent when the clip has no sound track or its sound could not be decoded.
    std::optional<ClipSound>& sound() noexcept { return sound_; }

    // Decodes the next picture and composes it into `frame` (resized to the
    // target size when needed); gives its time, or nothing at the end.
    Result<std::optional<std::uint64_t>> next_frame(Frame& frame);

    // Back to the first sample.
    void rewind() noexcept { decoder_.rewind(); }

    std::uint32_t target_width() const noexcept { return width_; }
    std::uint32_t target_height() const noexcept { return height_; }

private:
    ClipDecoder() = default;
    Status<> start(std::uint32_t width, std::uint32_t height);

    std::vector<std::uint8_t> file_;  // the samples are decoded in place from here
    Movie movie_;
    std::size_t video_ = 0;  // the video track's index in movie_.tracks
    ClipFacts facts_;
    std::optional<ClipSound> sound_;
    Av1Decoder decoder_;
    Composer composer_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

// Keeps the frames after the first `frames` of the sound.
ClipSound drop_leading_frames(const ClipSound& sound, std::size_t frames);

}  // namespace torva::media
