// The `frames` and `still` commands of torva-media: composed frames written
// out as ordinary PNG files so that people and scripts can look at them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/video/clip_facts.h"
#include "media/video/frame.h"

namespace torva::media {

struct DrawSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// "WxH" in decimal; false for anything else.
bool parse_draw_size(const std::string& text, DrawSize& size);

// A premultiplied frame as a straight-alpha RGBA PNG.
Result<std::vector<std::uint8_t>> frame_png(const Frame& frame);

// {"width", "height", "duration_ms", "frame_count", "has_sound",
// "frame_times_ms", "frames": [{"file", "time_ms"}]}: the clip's facts and
// the frames that were decoded, in decoding order.
std::string frames_json(const ClipFacts& facts, DrawSize size, const std::vector<std::string>& files,
                        const std::vector<std::uint64_t>& times);

// Decodes every frame of the clip at `size` into `folder` as frame-NNNN.png
// plus frames.json.
Status<> export_frames(const std::filesystem::path& clip, DrawSize size, const std::filesystem::path& folder);

// Decodes and scales the still and writes it as one PNG.
Status<> export_still(const std::filesystem::path& still, DrawSize size, const std::filesystem::path& out);

}  // namespace torva::media
