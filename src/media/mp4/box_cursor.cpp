/*
 * Reads big-endian numbers and boxes from a byte range with every extent checked first. Each
 * checked reader compares what it needs with remaining() before it moves, so a failed read leaves
 * the cursor where it was. next_box steps over one child at a time, and find_box repeats it on a
 * fresh cursor until a type matches; nested boxes are reached by calling find_box again on the
 * payload it returned.
 */
#include "media/mp4/box_cursor.h"

#include <string>

#include "core/try.h"

namespace torva::media {

namespace {
Failure<std::string> box_is_cut() { return fail("a box is cut"); }
}  // namespace

Result<std::uint8_t> BoxCursor::u8() noexcept {
    if (remaining() < 1) return box_is_cut();
    return u8_unchecked();
}

Result<std::uint16_t> BoxCursor::u16() noexcept {
    if (remaining() < 2) return box_is_cut();
    return u16_unchecked();
}

Result<std::uint32_t> BoxCursor::u32() noexcept {
    if (remaining() < 4) return box_is_cut();
    return u32_unchecked();
}

Result<std::uint64_t> BoxCursor::u64() noexcept {
    if (remaining() < 8) return box_is_cut();
    return u64_unchecked();
}

Status<> BoxCursor::skip(std::size_t count) noexcept {
    if (remaining() < count) return box_is_cut();
    position_ += count;
    return done();
}

Result<Bytes> BoxCursor::take(std::size_t count) noexcept {
    if (remaining() < count) return box_is_cut();
    const Bytes taken = range_.subspan(position_, count);
    position_ += count;
    return taken;
}

Result<std::optional<Box>> next_box(BoxCursor& cursor) {
    if (cursor.remaining() < 8) return std::optional<Box>{};
    const Bytes start = cursor.rest();
    const std::uint64_t available = start.size();
    std::uint64_t size = load_u32(start.data());
    const BoxType type = load_u32(start.data() + 4);
    std::uint64_t header = 8;
    // Size 0 means that the box reaches to the end of the range, so it is the last child.
    if (size == 0) {
        size = available;
    } else if (size == 1) {
        if (available < 16) {
            cursor.move_to_end();
            return fail("a box's 64-bit size is cut");
        }
        size = load_u64(start.data() + 8);
        header = 16;
    }
    // The size counts the header as well: 8 gives an empty payload, while 2 to 7, or a 64-bit size
    // under 16, would make the payload length below wrap around.
    if (size > available || size < header) {
        cursor.move_to_end();
        return fail("a box runs past the end of its parent");
    }
    // Both fit in the range, so they fit in size_t.
    const auto whole = static_cast<std::size_t>(size);
    const auto header_length = static_cast<std::size_t>(header);
    (void)cursor.skip(whole);
    return std::optional<Box>{Box{type, start.subspan(header_length, whole - header_length)}};
}

Result<std::optional<Bytes>> find_box(Bytes payload, BoxType type) {
    BoxCursor cursor(payload);
    for (;;) {
        TORVA_TRY(const std::optional<Box> box, next_box(cursor));
        if (!box) return std::optional<Bytes>{};
        if (box->type == type) return std::optional<Bytes>{box->payload};
    }
}

}  // namespace torva::media
