/*
 * Checks how MP4 boxes are read from a byte buffer, from single big-endian numbers up to a search
 * by type. Buffers are put together by small writer helpers, so sizes can be made wrong on
 * purpose. The results keep three outcomes apart: a box, no further box, and an error with a fixed
 * message. After a bad header the cursor has to be at its end, which keeps a loop over boxes from
 * reading that header again.
 */
#include "media/mp4/box_cursor.h"

#include <gtest/gtest.h>

#include "box_writer.h"

namespace torva::media {
namespace {

using namespace testing;

TEST(MediaBoxCursor, FixedWidthReadersAreBigEndianAndStopAtTheEnd) {
    // 15 bytes are exactly 1 + 2 + 4 + 8, so one read of each width uses up the buffer, and each
    // value shows where the read before it stopped.
    const Buffer bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    BoxCursor cursor(bytes);
    EXPECT_EQ(*cursor.u8(), 0x01);
    EXPECT_EQ(*cursor.u16(), 0x0203);
    EXPECT_EQ(*cursor.u32(), 0x04050607u);
    EXPECT_EQ(cursor.remaining(), 8u);
    EXPECT_EQ(*cursor.u64(), 0x08090A0B0C0D0E0Full);
    EXPECT_EQ(cursor.remaining(), 0u);

    for (int width : {1, 2, 4, 8}) {
        // Each reader gets one byte too few, such as 3 bytes for u32; for width 1 the input is
        // empty.
        BoxCursor empty(Bytes(bytes).first(static_cast<std::size_t>(width - 1)));
        std::string message;
        switch (width) {
            case 1: message = empty.u8().error(); break;
            case 2: message = empty.u16().error(); break;
            case 4: message = empty.u32().error(); break;
            default: message = empty.u64().error(); break;
        }
        EXPECT_EQ(message, "a box is cut") << width;
    }
    BoxCursor short_skip(Bytes(bytes).first(3));
    // A failed skip must not move the cursor: the three bytes are still there for the next call.
    EXPECT_EQ(short_skip.skip(4).error(), "a box is cut");
    EXPECT_TRUE(short_skip.skip(3).ok());
    EXPECT_EQ(short_skip.remaining(), 0u);
}

TEST(MediaBoxCursor, NextBoxGivesTypeAndPayloadAndEndsBeforeSevenStrayBytes) {
    // The boxes take 12 and 8 bytes. The 7 bytes left over are too short for an 8-byte header.
    const Buffer bytes = cat({box("abcd", {u32(7)}), box("efgh"), text("1234567")});
    BoxCursor cursor(bytes);
    auto first = next_box(cursor);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ((*first)->type, box_type("abcd"));
    EXPECT_EQ((*first)->payload.size(), 4u);
    EXPECT_EQ(load_u32((*first)->payload.data()), 7u);
    auto second = next_box(cursor);
    ASSERT_TRUE(second.ok() && second->has_value());
    EXPECT_EQ((*second)->type, box_type("efgh"));
    EXPECT_TRUE((*second)->payload.empty());
    auto end = next_box(cursor);
    // Stray bytes are a normal end, not an error: the call succeeds and holds no box.
    ASSERT_TRUE(end.ok());
    EXPECT_FALSE(end->has_value());
}

TEST(MediaBoxCursor, SizeZeroRunsToTheEndOfTheParent) {
    const Buffer bytes = cat({box_sized(0, "mdat", text("anything at all, even garbage"))});
    BoxCursor cursor(bytes);
    auto box = next_box(cursor);
    ASSERT_TRUE(box.ok() && box->has_value());
    // Only the 8 header bytes are taken off; the rest belongs to the payload, whatever it
    // contains.
    EXPECT_EQ((*box)->payload.size(), bytes.size() - 8);
    EXPECT_FALSE(next_box(cursor)->has_value());
}

TEST(MediaBoxCursor, SixtyFourBitSizes) {
    const Buffer bytes = cat({box64("wide", {text("payload")}), box("next")});
    BoxCursor cursor(bytes);
    auto wide = next_box(cursor);
    ASSERT_TRUE(wide.ok() && wide->has_value());
    EXPECT_EQ((*wide)->type, box_type("wide"));
    // The payload begins after a 16-byte header: size field, type and 64-bit size. Taking off only
    // 8 bytes would put the large size in front of the text.
    EXPECT_EQ(std::string((*wide)->payload.begin(), (*wide)->payload.end()), "payload");
    auto next = next_box(cursor);
    ASSERT_TRUE(next.ok() && next->has_value());
    EXPECT_EQ((*next)->type, box_type("next"));
}

TEST(MediaBoxCursor, MalformedHeadersFailAndMoveToTheEnd) {
    struct Case {
        const char* name;
        Buffer bytes;
        const char* message;
    };
    // The sizes sit next to the limits: 15 bytes where a 64-bit header needs 16, 7 for a header of
    // 8, and 15 for one of 16. The largest 64-bit value would wrap around if it were added to an
    // offset without a check.
    const Case cases[] = {
        {"64-bit size with 15 bytes", cat({u32(1), text("mdat"), zeros(7)}), "a box's 64-bit size is cut"},
        {"size past the parent", box_sized(100, "free", zeros(8)), "a box runs past the end of its parent"},
        {"size below the header", cat({box_sized(7, "free"), zeros(8)}), "a box runs past the end of its parent"},
        {"64-bit size below its header", cat({u32(1), text("free"), u64(15), zeros(8)}),
         "a box runs past the end of its parent"},
        {"64-bit size past the parent", cat({u32(1), text("free"), u64(~0ull), zeros(8)}),
         "a box runs past the end of its parent"},
    };
    for (const Case& c : cases) {
        BoxCursor cursor(c.bytes);
        auto result = next_box(cursor);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.message) << c.name;
        EXPECT_EQ(cursor.remaining(), 0u) << c.name;
    }
}

TEST(MediaBoxCursor, FindBoxReturnsTheFirstMatchAndIgnoresWhatFollowsIt) {
    // The three good boxes take 9 bytes each, and the last one claims 999 bytes but has only its
    // header.
    const Buffer bytes = cat({box("aaaa", {u8(1)}), box("bbbb", {u8(2)}), box("bbbb", {u8(3)}),
                              box_sized(999, "junk")});
    auto found = find_box(bytes, box_type("bbbb"));
    ASSERT_TRUE(found.ok() && found->has_value());
    EXPECT_EQ((**found)[0], 2);
    // The broken box after the match is never reached, but a search that has
    // to go past it fails.
    auto missing = find_box(bytes, box_type("cccc"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "a box runs past the end of its parent");
    // 27 bytes are the three good boxes without the broken one, so the search reaches a proper end
    // and finds nothing.
    auto absent = find_box(Bytes(bytes).first(27), box_type("cccc"));
    ASSERT_TRUE(absent.ok());
    EXPECT_FALSE(absent->has_value());
}

TEST(MediaBoxCursor, TypesCompareAsRawBytes) {
    // 0xA9 is not ASCII and is negative as a signed char, so the type must be compared as four
    // unsigned bytes. Size 12 leaves a payload of 4.
    const Buffer bytes = cat({u32(12), Buffer{0xA9, 'n', 'a', 'm'}, u32(5)});
    auto found = find_box(bytes, 0xA96E616Du);
    ASSERT_TRUE(found.ok() && found->has_value());
    EXPECT_EQ((*found)->size(), 4u);
}

}  // namespace
}  // namespace torva::media
