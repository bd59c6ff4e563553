// One row per message of the reader, each with the smallest file that raises it.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "case_name.h"
#include "media/mp4/mp4_reader.h"
#include "movie_builder.h"

namespace torva::media {
namespace {

using namespace testing;

// A file whose only track differs from the good one as `change` says.
Buffer track_with(const std::function<void(TrackBoxes&)>& change) {
    // The callback gets a complete, valid track and edits it in place; the movie around it stays
    // the good one. A row thus shows only the box that matters, and the expected message can come
    // from that change alone.
    TrackBoxes track;
    change(track);
    return movie_file(track);
}

// Replaces the sample description only. The track's handler is still "vide", so the rows built on
// this also rely on the reader going by the entry type mp4a and not by the handler when it looks
// for an esds.
Buffer sound_entry(const Buffer& children) { return stsd(mp4a(48000, children)); }

// The file is built when the table is, so a row owns its bytes. The message is compared whole,
// which makes a change of wording in the reader a change here too.
struct MessageCase {
    const char* name;
    Buffer file;
    std::string message;
};

// Without this googletest would print the struct byte by byte on a failure, which says nothing
// about the row.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MediaMp4Messages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MediaMp4Messages, ReadFailsWithTheMessage) {
    const MessageCase& c = GetParam();
    const auto movie = read_movie(c.file);
    // Reading the error only makes sense after a failure, so a file that is accepted ends the case
    // here.
    ASSERT_FALSE(movie.ok()) << c.name;
    EXPECT_EQ(movie.error(), c.message) << c.name;
}

// The expected message also fixes the order of the reader's checks, so a row should break one
// thing and leave what is checked earlier intact. The row "stz2 field size 12" has a count of 0,
// for instance, so that no missing table can be reported in its place. Rows that share a message
// reach it by different ways: "a box is cut" is expected for an mvhd, an elst, an mdhd, an stts
// and several more.
std::vector<MessageCase> message_cases() {
    // For the rows whose trouble lies outside the moov. With "truncated mdat after moov" the movie
    // itself is complete, yet an mdat that claims 4096 bytes and brings 16 must still fail, so the
    // reader may not stop once it has found its moov.
    const Buffer good_moov = moov({mvhd(600), TrackBoxes{}.trak()});
    // Some numbers, traced. In "sample end overflows" the chunk starts at 2^64 - 5 and its first
    // sample has 10 bytes, so a plain 64-bit sum wraps to 5 and would look as if it lay inside the
    // file. In "stz2 4-bit cut" three samples of half a byte need 2 bytes and get 1. In "av01 cut"
    // the 26 bytes end after the width. In "fewer samples placed than sized" one chunk of 2
    // samples meets a table of 3 sizes.
    return {
        MessageCase{"64-bit size cut", cat({u32(1), text("mdat"), zeros(4)}), "a box's 64-bit size is cut"},
        MessageCase{"box past its parent", cat({ftyp(), box_sized(200, "moov", mvhd(600))}),
                    "a box runs past the end of its parent"},
        MessageCase{"box smaller than its header", cat({box_sized(4, "moov"), zeros(4)}),
                    "a box runs past the end of its parent"},
        MessageCase{"truncated mdat after moov", cat({good_moov, box_sized(4096, "mdat", zeros(16))}),
                    "a box runs past the end of its parent"},
        MessageCase{"child past its parent", moov({mvhd(600), box_sized(200, "trak")}),
                    "a box runs past the end of its parent"},
        MessageCase{"mvhd cut", moov({box("mvhd", {full(0), zeros(8), u16(0)})}), "a box is cut"},
        MessageCase{"elst cut", track_with([](TrackBoxes& t) { t.edts = box("edts", {box("elst", {full(0), u32(2), zeros(12)})}); }),
                    "a box is cut"},
        MessageCase{"fragmented", cat({good_moov, box("moof", {box("mfhd", {full(0), u32(1)})})}),
                    "fragmented MP4 files are not supported"},
        MessageCase{"fragmented before moov", cat({box("moof"), good_moov}), "fragmented MP4 files are not supported"},
        MessageCase{"empty file", Buffer{}, "no moov box: not an MP4 file"},
        MessageCase{"seven bytes", text("ftypiso"), "no moov box: not an MP4 file"},
        MessageCase{"no moov", cat({ftyp(), box("mdat", {zeros(8)})}), "no moov box: not an MP4 file"},
        MessageCase{"no mvhd", moov({}), "the movie has no timescale"},
        MessageCase{"mvhd timescale 0", moov({mvhd(0)}), "the movie has no timescale"},
        MessageCase{"later mvhd with timescale 0", moov({mvhd(600), mvhd(0, 1)}), "the movie has no timescale"},
        MessageCase{"no mdhd", moov({mvhd(600), box("trak", {box("mdia", {hdlr("vide")})})}), "a track has no mdhd"},
        MessageCase{"mdhd cut", track_with([](TrackBoxes& t) { t.mdhd = box("mdhd", {full(1), zeros(16), u32(1000)}); }),
                    "a box is cut"},
        MessageCase{"mdhd timescale 0", track_with([](TrackBoxes& t) { t.mdhd = mdhd(0, 10); }),
                    "a track has no timescale"},
        MessageCase{"no minf", moov({mvhd(600), box("trak", {box("mdia", {mdhd(1000, 0)})})}),
                    "a track has no sample table"},
        MessageCase{"no stbl", moov({mvhd(600), box("trak", {box("mdia", {mdhd(1000, 0), box("minf")})})}),
                    "a track has no sample table"},
        MessageCase{"no stsd", track_with([](TrackBoxes& t) { t.stsd = {}; }), "a track has no sample description"},
        MessageCase{"stsd with no entries", track_with([](TrackBoxes& t) { t.stsd = box("stsd", {full(0), u32(0)}); }),
                    "a track has no sample description"},
        MessageCase{"sample description cut",
                    track_with([](TrackBoxes& t) { t.stsd = box("stsd", {full(0), u32(1), zeros(7)}); }),
                    "a sample description is cut"},
        MessageCase{"sample description past stsd",
                    track_with([](TrackBoxes& t) { t.stsd = box("stsd", {full(0), u32(1), box_sized(90, "av01")}); }),
                    "a box runs past the end of its parent"},
        MessageCase{"av01 cut", track_with([](TrackBoxes& t) { t.stsd = stsd(box("av01", {zeros(26)})); }),
                    "a box is cut"},
        MessageCase{"mp4a without esds", track_with([](TrackBoxes& t) { t.stsd = sound_entry({}); }),
                    "an mp4a track has no esds"},
        MessageCase{"mp4a with an empty wave",
                    track_with([](TrackBoxes& t) { t.stsd = sound_entry(box("wave", {box("frma", {text("mp4a")})})); }),
                    "an mp4a track has no esds"},
        MessageCase{"esds without tag 5",
                    track_with([](TrackBoxes& t) {
                        // Built by hand because esds() puts a tag 5 into the decoder config.
                        // Object type 0x40 is AAC, so the reader gets past the check of the type
                        // and fails on the missing specific info.
                        t.stsd = sound_entry(box("esds", {full(0), descriptor(3, cat({u16(1), u8(0), decoder_config(0x40, {})}))}));
                    }),
                    "an esds box has no decoder specific info"},
        MessageCase{"esds descriptor cut",
                    track_with([](TrackBoxes& t) { t.stsd = sound_entry(box("esds", {full(0), u8(5), u8(9), u8(0x12)})); }),
                    "a box is cut"},
        MessageCase{"mp3 in mp4", track_with([](TrackBoxes& t) { t.stsd = sound_entry(esds(0x6b, {1, 2})); }),
                    "an mp4a track with object type 0x6b, not AAC"},
        MessageCase{"mp3 in mp4 without specific info",
                    track_with([](TrackBoxes& t) {
                        // The same gap as above but with object type 0x6b, which is not AAC. The
                        // type must be reported in preference to the missing tag 5, since it tells
                        // the user what the file really holds. The tag 6 after the config checks
                        // that further descriptors do not alter this.
                        t.stsd = sound_entry(box("esds", {full(0), descriptor(3, cat({u16(1), u8(0), decoder_config(0x6b, {}),
                                                                                     descriptor(6, u8(2))}))}));
                    }),
                    "an mp4a track with object type 0x6b, not AAC"},
        MessageCase{"specific info before the decoder config",
                    track_with([](TrackBoxes& t) {
                        // Tag 5 comes before the tag 4 that names the object type, and both stand
                        // directly in the esds without a tag 3 around them. The type is still 0
                        // when the specific info is reached, so the message says 0x00 although
                        // 0x40 follows.
                        t.stsd = sound_entry(box("esds", {full(0), descriptor(5, aac_lc_48k_mono()), decoder_config(0x40, {})}));
                    }),
                    "an mp4a track with object type 0x00, not AAC"},
        MessageCase{"no sample sizes", track_with([](TrackBoxes& t) { t.sizes = {}; }), "a track has no sample sizes"},
        MessageCase{"stsz table cut",
                    track_with([](TrackBoxes& t) { t.sizes = box("stsz", {full(0), u32(0), u32(3), u32(10), u32(20)}); }),
                    "the sample size table is cut"},
        MessageCase{"stsz header cut", track_with([](TrackBoxes& t) { t.sizes = box("stsz", {full(0), u32(0)}); }),
                    "a box is cut"},
        MessageCase{"stz2 4-bit cut",
                    track_with([](TrackBoxes& t) { t.sizes = box("stz2", {full(0), zeros(3), u8(4), u32(3), u8(0x12)}); }),
                    "stz2 is cut"},
        MessageCase{"stz2 8-bit cut",
                    track_with([](TrackBoxes& t) { t.sizes = box("stz2", {full(0), zeros(3), u8(8), u32(3), u16(0x1020)}); }),
                    "a box is cut"},
        MessageCase{"stz2 field size 12",
                    track_with([](TrackBoxes& t) { t.sizes = box("stz2", {full(0), zeros(3), u8(12), u32(0)}); }),
                    "stz2 has an unknown field size"},
        MessageCase{"no chunk offsets", track_with([](TrackBoxes& t) { t.chunks = {}; }), "a track has no chunk offsets"},
        MessageCase{"stco cut", track_with([](TrackBoxes& t) { t.chunks = box("stco", {full(0), u32(2), u32(0)}); }),
                    "the chunk offset table is cut"},
        MessageCase{"co64 cut", track_with([](TrackBoxes& t) { t.chunks = box("co64", {full(0), u32(1), u32(0)}); }),
                    "the chunk offset table is cut"},
        MessageCase{"no stsc", track_with([](TrackBoxes& t) { t.stsc = {}; }), "a track has no stsc"},
        MessageCase{"stsc cut", track_with([](TrackBoxes& t) { t.stsc = box("stsc", {full(0), u32(2), u32(1), u32(3), u32(1)}); }),
                    "the sample-to-chunk table is cut"},
        MessageCase{"sample past the end", track_with([](TrackBoxes& t) { t.sizes = stsz({10, 20, 30000}); }),
                    "a sample lies past the end of the file"},
        MessageCase{"sample end overflows", track_with([](TrackBoxes& t) { t.chunks = co64({~0ull - 4}); }),
                    "a sample lies past the end of the file"},
        MessageCase{"fewer samples placed than sized", track_with([](TrackBoxes& t) { t.stsc = stsc({{1, 2}}); }),
                    "the sample tables do not agree"},
        MessageCase{"no stts", track_with([](TrackBoxes& t) { t.stts = {}; }), "a track has no stts"},
        MessageCase{"stts cut", track_with([](TrackBoxes& t) { t.stts = box("stts", {full(0), u32(2), u32(3), u32(100)}); }),
                    "a box is cut"},
        MessageCase{"ctts cut", track_with([](TrackBoxes& t) { t.ctts = box("ctts", {full(0), u32(1), u32(3)}); }),
                    "a box is cut"}};
}

// The row names contain spaces and hyphens, while googletest accepts only letters, digits and
// underscores in a parameter name and wants each one to be unique. CaseName supplies the name
// used, so two rows must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(AllMessages, MediaMp4Messages, ::testing::ValuesIn(message_cases()), CaseName{});

}  // namespace
}  // namespace torva::media
