// Walking ISO-BMFF boxes over bytes held in memory.
//
// A BoxCursor is a view of one byte range (a box's payload or the whole
// file) with a read position. Every number in the file is big-endian. The
// checked readers fail with "a box is cut" when the range holds fewer bytes
// than they need; the unchecked ones are for table loops whose extent has
// already been checked against the range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/result.h"

namespace torva::media {

using Bytes = std::span<const std::uint8_t>;

// A box type as its four raw bytes read big-endian, so that types compare as
// integers without any meaning given to the characters.
using BoxType = std::uint32_t;

constexpr BoxType box_type(const char (&name)[5]) noexcept {
    return (static_cast<BoxType>(static_cast<unsigned char>(name[0])) << 24) |
           (static_cast<BoxType>(static_cast<unsigned char>(name[1])) << 16) |
           (static_cast<BoxType>(static_cast<unsigned char>(name[2])) << 8) |
           static_cast<BoxType>(static_cast<unsigned char>(name[3]));
}

inline std::uint16_t load_u16(const std::uint8_t* p) noexcept {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t load_u32(const std::uint8_t* p) noexcept {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline std::uint64_t load_u64(const std::uint8_t* p) noexcept {
    return (static_cast<std::uint64_t>(load_u32(p)) << 32) | load_u32(p + 4);
}

struct Box {
    BoxType type = 0;
    Bytes payload;
};

class BoxCursor {
public:
    explicit BoxCursor(Bytes range) noexcept : range_(range) {}

    std::size_t position() const noexcept { return position_; }
    std::size_t remaining() const noexcept { return range_.size() - position_; }
    // The bytes from the position to the end of the range.
    Bytes rest() const noexcept { return range_.subspan(position_); }
    void move_to_end() noexcept { position_ = range_.size(); }

    Result<std::uint8_t> u8() noexcept;
    Result<std::uint16_t> u16() noexcept;
    Result<std::uint32_t> u32() noexcept;
    Result<std::uint64_t> u64() noexcept;
    Status<> skip(std::size_t count) noexcept;
    // The next `count` bytes as a view, advancing past them.
    Result<Bytes> take(std::size_t count) noexcept;

    // For loops whose whole extent was checked against remaining() first.
    std::uint8_t u8_unchecked() noexcept { return range_[position_++]; }
    std::uint16_t u16_unchecked() noexcept {
        const auto v = load_u16(range_.data() + position_);
        position_ += 2;
        return v;
    }
    std::uint32_t u32_unchecked() noexcept {
        const auto v = load_u32(range_.data() + position_);
        position_ += 4;
        return v;
    }
    std::uint64_t u64_unchecked() noexcept {
        const auto v = load_u64(range_.data() + position_);
        position_ += 8;
        return v;
    }

private:
    Bytes range_;
    std::size_t position_ = 0;
};

// The next child box of the cursor's range: its type and payload, or nothing
// at the end of the range (up to 7 trailing bytes are not a box and are
// ignored), or a message for a malformed header. The cursor moves past the
// whole box, or to the end of the range on failure.
Result<std::optional<Box>> next_box(BoxCursor& cursor);

// The payload of the first child of `payload` with this type, or nothing.
// A malformed child met before the match fails; children after it are not
// looked at.
Result<std::optional<Bytes>> find_box(Bytes payload, BoxType type);

}  // namespace torva::media
