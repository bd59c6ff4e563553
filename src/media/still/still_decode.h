// Still pictures: a PNG decoded and scaled to the drawing size, as the same
// premultiplied BGRA frame that clips produce.
#pragma once

#include <cstdint>

#include "core/result.h"
#include "media/mp4/box_cursor.h"
#include "media/video/frame.h"

namespace torva::media {

// A frame of exactly width x height pixels, or one English message.
Result<Frame> decode_still(Bytes file, std::uint32_t width, std::uint32_t height);

}  // namespace torva::media
