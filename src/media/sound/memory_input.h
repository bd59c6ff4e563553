// Lets the demuxers read a file that is already in memory; no protocol or
// file access of the library is involved.
#pragma once

#include <cstdint>

#include "media/mp4/box_cursor.h"
#include "media/sound/library_handles.h"

namespace torva::media {

class MemoryInput {
public:
    explicit MemoryInput(Bytes data);
    ~MemoryInput();
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;

    // Null when the library could not allocate the context.
    AVIOContext* context() const noexcept { return context_; }

private:
    static int read(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    Bytes data_;
    std::int64_t position_ = 0;
    AVIOContext* context_ = nullptr;
};

}  // namespace torva::media
