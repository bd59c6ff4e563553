/*
 * Backs an AVIOContext with a byte range through two callbacks that share one read position. The
 * context holds a pointer to this object, and the bytes are read in place, so both must outlive
 * its use.
 */
#include "media/sound/memory_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace torva::media {

namespace {
constexpr int buffer_size = 16 * 1024;
}

MemoryInput::MemoryInput(Bytes data) : data_(data) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(buffer_size));
    if (!buffer) return;
    context_ = avio_alloc_context(buffer, buffer_size, 0, this, &MemoryInput::read, nullptr, &MemoryInput::seek);
    // The buffer belongs to the context only once the context exists.
    if (!context_) av_free(buffer);
}

MemoryInput::~MemoryInput() {
    if (!context_) return;
    // Freed through the context, because the library may have replaced the original buffer, and
    // avio_context_free leaves the buffer alone.
    av_freep(&context_->buffer);
    avio_context_free(&context_);
}

int MemoryInput::read(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<MemoryInput*>(opaque);
    const auto left = static_cast<std::int64_t>(self->data_.size()) - self->position_;
    // The end is reported as a code, since a read callback must not return 0.
    if (left <= 0 || size <= 0) return AVERROR_EOF;
    const auto count = static_cast<int>(std::min<std::int64_t>(left, size));
    std::memcpy(buffer, self->data_.data() + self->position_, static_cast<std::size_t>(count));
    self->position_ += count;
    return count;
}

std::int64_t MemoryInput::seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<MemoryInput*>(opaque);
    const auto size = static_cast<std::int64_t>(self->data_.size());
    // A size query must leave the position where it is.
    if (whence & AVSEEK_SIZE) return size;
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = self->position_; break;
        case SEEK_END: base = size; break;
        default: return AVERROR(EINVAL);
    }
    // Both terms are bounded by the checks, so the sum cannot overflow.
    if (offset < -base || offset > size - base) return AVERROR(EINVAL);
    self->position_ = base + offset;
    return self->position_;
}

}  // namespace torva::media
