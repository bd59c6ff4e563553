/*
 * Builds small MP4 files in memory, runs read_movie over them and checks the resulting Movie field
 * by field. A TrackBoxes value starts as a track that reads well; a test replaces the box it is
 * about, wraps the track with movie_file or moov, and reads the bytes back through read_ok or
 * only_track. Tests that expect a failure call read_movie directly, since they compare the exact
 * error text. The default track has three samples of 10, 20 and 30 bytes lying back to back from
 * offset 0, and many expected offsets rest on those sizes.
 */
#include "media/mp4/mp4_reader.h"

#include <gtest/gtest.h>

#include "movie_builder.h"

namespace torva::media {
namespace {

using namespace testing;

// Reports a failed read with its error text, then returns an empty Movie, so a caller needs its
// own check of the track count before it indexes tracks. EXPECT is used because gtest's ASSERT
// macros return without a value and cannot stand in a function that returns a Movie.
Movie read_ok(const Buffer& file) {
    auto movie = read_movie(file);
    EXPECT_TRUE(movie.ok()) << (movie.ok() ? "" : movie.error());
    return movie.ok() ? std::move(movie).value() : Movie{};
}

// Any count other than one is recorded as a failure. An empty list then gives a default Track,
// because front() on an empty vector is undefined.
Track only_track(const Buffer& file) {
    Movie movie = read_ok(file);
    EXPECT_EQ(movie.tracks.size(), 1u);
    return movie.tracks.empty() ? Track{} : movie.tracks.front();
}

// Samples are placed by file offset alone. The three end at 0 + 10, 10 + 20 and 30 + 30, so they
// cover the file's own first 60 bytes, and the reader accepts that because they end inside the
// file.
TEST(MediaMp4Reader, ReadsAGoodTrack) {
    const Movie movie = read_ok(movie_file(TrackBoxes{}));
    EXPECT_EQ(movie.timescale, 600u);
    ASSERT_EQ(movie.tracks.size(), 1u);
    const Track& track = movie.tracks[0];
    EXPECT_EQ(track.kind, TrackKind::Video);
    EXPECT_EQ(track.timescale, 1000u);
    EXPECT_EQ(track.duration, 300u);
    EXPECT_TRUE(track.edits.empty());
    ASSERT_NE(track.codec.av1(), nullptr);
    EXPECT_EQ(track.codec.av1()->width, 64);
    EXPECT_EQ(track.codec.av1()->height, 32);
    ASSERT_EQ(track.samples.size(), 3u);
    const std::uint64_t offsets[] = {0, 10, 30};
    const std::uint32_t sizes[] = {10, 20, 30};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(track.samples[i].offset, offsets[i]);
        EXPECT_EQ(track.samples[i].size, sizes[i]);
        // Steps of 100 start the samples at 0, 100 and 200; the last one ends at 300, the track's
        // duration.
        EXPECT_EQ(track.samples[i].decode_time, 100 * i);
        EXPECT_EQ(track.samples[i].composition_offset, 0);
    }
}

// Version 1 headers store the duration in 64 bits. The value is one more than 2^32, so reading
// just its low half would give 1.
TEST(MediaMp4Reader, VersionOneHeaders) {
    TrackBoxes track;
    track.mdhd = mdhd(48000, 0x1'0000'0001ull, 1);
    const Movie movie = read_ok(cat({box("moov", {mvhd(90000, 1), track.trak()}), zeros(7)}));
    EXPECT_EQ(movie.timescale, 90000u);
    ASSERT_EQ(movie.tracks.size(), 1u);
    EXPECT_EQ(movie.tracks[0].timescale, 48000u);
    EXPECT_EQ(movie.tracks[0].duration, 0x1'0000'0001ull);
}

// The handler type follows the version word and four skipped bytes, so a body needs 12 bytes
// before the type counts. A missing, unknown or short hdlr makes the track Other and is no error.
TEST(MediaMp4Reader, HandlerKinds) {
    struct Case {
        Buffer hdlr;
        TrackKind kind;
    };
    const Case cases[] = {
        {hdlr("vide"), TrackKind::Video},
        {hdlr("soun"), TrackKind::Sound},
        {hdlr("text"), TrackKind::Other},
        {Buffer{}, TrackKind::Other},
        {box("hdlr", {full(0), zeros(4), text("sou")}), TrackKind::Other},  // body of 11 bytes
        {box("hdlr", {full(0), zeros(4), text("soun")}), TrackKind::Sound},  // exactly 12
    };
    for (const Case& c : cases) {
        TrackBoxes track;
        track.hdlr = c.hdlr;
        EXPECT_EQ(only_track(movie_file(track)).kind, c.kind);
    }
}

// The version decides the field widths, 32 bits in version 0 and 64 in version 1, and media time
// is signed in both. Entries are returned in file order, the empty edit with media time -1
// included; choosing among them is left to the decoder.
TEST(MediaMp4Reader, EditLists) {
    TrackBoxes v0;
    v0.edts = box("edts", {elst(0, {{500, -1}, {1000, 1024}})});
    const Track t0 = only_track(movie_file(v0));
    ASSERT_EQ(t0.edits.size(), 2u);
    EXPECT_EQ(t0.edits[0].segment_duration, 500u);
    EXPECT_EQ(t0.edits[0].media_time, -1);
    EXPECT_EQ(t0.edits[1].segment_duration, 1000u);
    EXPECT_EQ(t0.edits[1].media_time, 1024);

    TrackBoxes v1;
    // Both values of the first entry need more than 32 bits. The -5 shows that negative media
    // times other than -1 also come through unchanged.
    v1.edts = box("edts", {elst(1, {{0x1'0000'0000ull, 0x7'0000'0000ll}, {1, -5}})});
    const Track t1 = only_track(movie_file(v1));
    ASSERT_EQ(t1.edits.size(), 2u);
    EXPECT_EQ(t1.edits[0].segment_duration, 0x1'0000'0000ull);
    EXPECT_EQ(t1.edits[0].media_time, 0x7'0000'0000ll);
    EXPECT_EQ(t1.edits[1].media_time, -5);

    TrackBoxes no_elst;
    no_elst.edts = box("edts");
    EXPECT_TRUE(only_track(movie_file(no_elst)).edits.empty());
}

// A version 0 entry takes 12 bytes, so the 24 zero bytes hold two entries while the count claims
// 4294967295. The third entry finds the box at its end and the read fails there, not in an attempt
// to reserve room for the claimed count.
TEST(MediaMp4Reader, AHostileEditCountFailsOnTheReads) {
    TrackBoxes track;
    track.edts = box("edts", {box("elst", {full(0), u32(0xFFFFFFFF), zeros(24)})});
    const auto movie = read_movie(movie_file(track));
    ASSERT_FALSE(movie.ok());
    EXPECT_EQ(movie.error(), "a box is cut");
}

// The config comes from the esds and the rate from the mp4a entry. The config is the same in each
// case while the expected rates differ, so a rate taken from the config could not satisfy them
// all.
TEST(MediaMp4Reader, AacSampleEntries) {
    const Buffer config = aac_lc_48k_mono();
    struct Case {
        const char* name;
        Buffer entry;
        std::uint32_t rate;
    };
    const Buffer es = esds(0x40, config);
    // Entry versions 1 and 2 have extra fixed fields before their child boxes, so the search for
    // esds must start later than in version 0. The esds may also sit inside a wave box or behind
    // an unrelated child.
    const Case cases[] = {
        {"version 0", mp4a(48000, es), 48000},
        {"version 1", mp4a(44100, es, 1), 44100},
        {"version 2", mp4a(22050, es, 2), 22050},
        {"inside wave", mp4a(48000, box("wave", {box("frma", {text("mp4a")}), es})), 48000},
        {"after other children", mp4a(48000, cat({box("btrt", {zeros(12)}), es})), 48000},
        {"object type 0x67", mp4a(8000, esds(0x67, config)), 8000},
    };
    for (const Case& c : cases) {
        TrackBoxes track;
        track.hdlr = hdlr("soun");
        track.stsd = stsd(c.entry);
        const Track t = only_track(movie_file(track));
        ASSERT_NE(t.codec.aac(), nullptr) << c.name;
        EXPECT_EQ(t.codec.aac()->config, config) << c.name;
        EXPECT_EQ(t.codec.aac()->sample_rate, c.rate) << c.name;
    }
}

// The three flag bits add fields ahead of the nested descriptors: two bytes for the depends-on id,
// a length byte and that many characters for the URL, two bytes for the OCR id. Skipping one of
// them by the wrong length would make the reader take the next tag from the wrong byte.
TEST(MediaMp4Reader, EsdsDescriptorVariants) {
    const Buffer config = {0x12, 0x10, 0x56, 0xE5, 0x00};
    // Depends-on id, URL and OCR id all present; long-form sizes; an unknown
    // descriptor before the decoder config.
    const Buffer es = cat({u16(1), u8(0x80 | 0x40 | 0x20), u16(7), u8(3), text("url"), u16(9),
                           descriptor(0x0E, zeros(5), 2),
                           descriptor(4, cat({u8(0x40), u8(0x15), zeros(11), descriptor(5, config, 4)}), 3)});
    // The default video handler stays in place and the codec is still AAC, because it follows the
    // sample entry and not the handler.
    TrackBoxes track;
    track.stsd = stsd(mp4a(48000, box("esds", {full(0), descriptor(3, es, 4)})));
    const Track t = only_track(movie_file(track));
    ASSERT_NE(t.codec.aac(), nullptr);
    EXPECT_EQ(t.codec.aac()->config, config);
}

// An unknown entry still yields a track, marked as other. That differs from an mp4a entry whose
// object type is not AAC, which fails the read.
TEST(MediaMp4Reader, OtherSampleEntriesAreNoError) {
    TrackBoxes track;
    track.stsd = stsd(box("avc1", {zeros(78)}));
    EXPECT_TRUE(only_track(movie_file(track)).codec.is_other());
    // Only the first entry counts, even when a second would be AV1.
    TrackBoxes two;
    two.stsd = stsd(cat({box("hvc1", {zeros(78)}), av01(8, 8)}), 2);
    EXPECT_TRUE(only_track(movie_file(two)).codec.is_other());
}

// There is no partial result: one refused track loses the good one too, although the good one
// comes first in the file.
TEST(MediaMp4Reader, NotAacFailsTheWholeFileEvenBesideAGoodVideoTrack) {
    TrackBoxes sound;
    sound.hdlr = hdlr("soun");
    sound.stsd = stsd(mp4a(44100, esds(0x6b, {})));
    const auto movie = read_movie(movie_file({TrackBoxes{}.trak(), sound.trak()}));
    ASSERT_FALSE(movie.ok());
    EXPECT_EQ(movie.error(), "an mp4a track with object type 0x6b, not AAC");
}

// The first moov has two tracks and the second has one. A single track with timescale 25 therefore
// shows that the tracks were replaced, not appended to.
TEST(MediaMp4Reader, TheLastMoovWins) {
    TrackBoxes second;
    second.mdhd = mdhd(25, 4);
    const Buffer file = cat({ftyp(), box("moov", {mvhd(600), TrackBoxes{}.trak(), TrackBoxes{}.trak()}),
                             box("moov", {mvhd(1200), second.trak()}), box("free")});
    const Movie movie = read_ok(file);
    EXPECT_EQ(movie.timescale, 1200u);
    ASSERT_EQ(movie.tracks.size(), 1u);
    EXPECT_EQ(movie.tracks[0].timescale, 25u);
}

TEST(MediaMp4Reader, ALaterMvhdOverwritesAnEarlierOne) {
    const Movie movie = read_ok(moov({mvhd(600), mvhd(44100)}));
    EXPECT_EQ(movie.timescale, 44100u);
    EXPECT_TRUE(movie.tracks.empty());
}

// A skipped trak leaves no placeholder, so an index into tracks can differ from the position of
// the trak box in the file.
TEST(MediaMp4Reader, TrakWithoutMdiaIsSkipped) {
    const Movie movie = read_ok(moov({mvhd(600), box("trak", {box("tkhd", {zeros(84)})}), TrackBoxes{}.trak()}));
    ASSERT_EQ(movie.tracks.size(), 1u);
    EXPECT_EQ(movie.tracks[0].samples.size(), 3u);
}

// A box header takes eight bytes, so one to seven stray bytes cannot start a box and are ignored
// at the end of the file.
TEST(MediaMp4Reader, TopLevelLayouts) {
    const Buffer good = movie_file(TrackBoxes{});
    for (std::size_t stray = 1; stray <= 7; ++stray) {
        EXPECT_EQ(read_ok(cat({good, zeros(stray)})).tracks.size(), 1u) << stray;
    }
    // A size-0 box swallows everything after it, a moof included.
    const Buffer swallowed = cat({box("moov", {mvhd(600), TrackBoxes{}.trak()}), box_sized(0, "mdat", box("moof"))});
    EXPECT_EQ(read_ok(swallowed).tracks.size(), 1u);
    // 64-bit sizes at the top and inside the movie.
    const Buffer wide = cat({box64("ftyp", {text("isom")}), box64("moov", {mvhd(600), TrackBoxes{}.trak()}),
                             box64("mdat", {zeros(64)})});
    // A 64-bit size makes the header 16 bytes long instead of 8, so the children must be read from
    // the later position.
    EXPECT_EQ(read_ok(wide).tracks.size(), 1u);
}

// In the 4-bit case the high half comes first: 0x1F gives 1 and 15, 0x20 gives 2, and its low half
// is padding because the count is 3. In the last case both tables are there, and 1, 2, 3 shows
// that stsz is used.
TEST(MediaMp4Reader, SampleSizeVariants) {
    struct Case {
        const char* name;
        Buffer sizes;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"constant", stsz_constant(7, 3), {7, 7, 7}},
        {"stz2 4-bit odd count", box("stz2", {full(0), zeros(3), u8(4), u32(3), u8(0x1F), u8(0x20)}), {1, 15, 2}},
        {"stz2 8-bit", box("stz2", {full(0), zeros(3), u8(8), u32(3), u8(5), u8(255), u8(0)}), {5, 255, 0}},
        {"stz2 16-bit", box("stz2", {full(0), zeros(3), u8(16), u32(3), u16(1), u16(0x102), u16(3)}), {1, 258, 3}},
        {"stsz before stz2", cat({stsz({1, 2, 3}), box("stz2", {full(0), zeros(3), u8(8), u32(3), u8(9), u8(9), u8(9)})}),
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        TrackBoxes track;
        track.sizes = c.sizes;
        const Track t = only_track(movie_file(track));
        ASSERT_EQ(t.samples.size(), c.expected.size()) << c.name;
        // An offset is the sum of the sizes before it, so the sizes 5, 255, 0 give the offsets 0,
        // 5, 260.
        std::uint64_t offset = 0;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(t.samples[i].size, c.expected[i]) << c.name << " " << i;
            EXPECT_EQ(t.samples[i].offset, offset) << c.name << " " << i;
            offset += c.expected[i];
        }
    }
}

// A constant-size stsz whose count is larger than the file is held to the
// file's length in samples: then only a chunk layout for exactly that many
// agrees with it.
TEST(MediaMp4Reader, ConstantSizeCountIsCappedAtTheFileLength) {
    // per_chunk fills a fixed 32-bit field, so the files have one length whatever its value. That
    // lets a call with 0 measure the length that a later call has to name.
    auto file_with_run = [](std::uint32_t per_chunk) {
        TrackBoxes track;
        track.sizes = stsz_constant(1, 0xFFFFFFFF);
        track.stsc = stsc({{1, per_chunk}});
        return movie_file(track);
    };
    const std::size_t length = file_with_run(0).size();
    // A run of 3 places three samples while the capped count is the whole file length, so the
    // tables disagree.
    const auto disagree = read_movie(file_with_run(3));
    ASSERT_FALSE(disagree.ok());
    EXPECT_EQ(disagree.error(), "the sample tables do not agree");

    const Buffer exact = file_with_run(static_cast<std::uint32_t>(length));
    ASSERT_EQ(exact.size(), length);
    const Track t = only_track(exact);
    ASSERT_EQ(t.samples.size(), length);
    EXPECT_EQ(t.samples.back().offset, length - 1);
    EXPECT_EQ(t.samples.back().size, 1u);
    // stts covers only the first three; the rest keep decode time 0.
    EXPECT_EQ(t.samples[2].decode_time, 200u);
    EXPECT_EQ(t.samples[3].decode_time, 0u);
}

// A run covers the chunks from its first one up to the next run's first, or to the last chunk.
// With sizes 10, 20 and 30, the runs {1, 2} and {2, 1} over chunks at 0 and 200 put samples 0 and
// 1 at 0 and 10, and sample 2 at 200. Placement stops at the sample count, so surplus room is no
// error.
TEST(MediaMp4Reader, ChunkLayouts) {
    struct Case {
        const char* name;
        Buffer chunks;
        Buffer stsc;
        std::vector<std::uint64_t> offsets;
    };
    // In the last case run {3, 1} is bounded by chunk 1 and covers nothing. Run {1, 2} then begins
    // again at chunk 1, which puts sample 2 at offset 0.
    const Case cases[] = {
        {"one sample per chunk", stco({100, 40, 7}), stsc({{1, 1}}), {100, 40, 7}},
        {"first chunk 0 is chunk 1", stco({5}), stsc({{0, 3}}), {5, 15, 35}},
        {"two runs", stco({0, 200}), stsc({{1, 2}, {2, 1}}), {0, 10, 200}},
        {"run capped by the next run", stco({0, 100, 200}), stsc({{1, 1}, {3, 2}}), {0, 100, 200}},
        {"run beyond the chunks places nothing", stco({50}), stsc({{1, 3}, {9, 4}}), {50, 60, 80}},
        {"empty run", stco({0, 100}), stsc({{1, 0}, {2, 3}}), {100, 110, 130}},
        {"co64", co64({1, 2, 3}), stsc({{1, 1}}), {1, 2, 3}},
        {"extra samples per chunk are not built", stco({9}), stsc({{1, 1000}}), {9, 19, 39}},
        {"extra chunks are not built", stco({0, 60, 80, 90}), stsc({{1, 1}}), {0, 60, 80}},
        // A later run whose first chunk goes back places those chunks again.
        {"runs out of order", stco({0, 100, 200}), stsc({{1, 1}, {3, 1}, {1, 2}}), {0, 100, 0}},
    };
    for (const Case& c : cases) {
        TrackBoxes track;
        track.chunks = c.chunks;
        track.stsc = c.stsc;
        const Track t = only_track(movie_file(track));
        ASSERT_EQ(t.samples.size(), c.offsets.size()) << c.name;
        for (std::size_t i = 0; i < c.offsets.size(); ++i) EXPECT_EQ(t.samples[i].offset, c.offsets[i]) << c.name << " " << i;
    }
}

// A decode time is the sum of the steps before it, so the runs {1, 5} and {2, 7} give 0, 5 and 12.
// Surplus entries are ignored, and samples the table does not reach keep 0, even behind samples
// with later times.
TEST(MediaMp4Reader, DecodeTimes) {
    struct Case {
        const char* name;
        Buffer stts;
        std::vector<std::uint64_t> times;
    };
    const Case cases[] = {
        {"runs", stts({{1, 5}, {2, 7}}), {0, 5, 12}},
        {"shorter than the samples", stts({{2, 40}}), {0, 40, 0}},
        {"longer than the samples", stts({{2, 1}, {5, 3}, {9, 9}}), {0, 1, 2}},
        {"huge count", stts({{0xFFFFFFFF, 2}}), {0, 2, 4}},
        {"empty", stts({}), {0, 0, 0}},
        {"zero-count entry", stts({{0, 50}, {3, 1}}), {0, 1, 2}},
        {"64-bit sums", stts({{2, 0xFFFFFFFF}, {1, 1}}), {0, 0xFFFFFFFFull, 0x1FFFFFFFEull}},
    };
    for (const Case& c : cases) {
        TrackBoxes track;
        track.stts = c.stts;
        const Track t = only_track(movie_file(track));
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(t.samples[i].decode_time, c.times[i]) << c.name << " " << i;
    }
}

// The box version decides the sign: 0xFFFFFFFF is 4294967295 in version 0 and -1 in version 1, and
// 64-bit offsets hold both. Unlike decode times, offsets are not summed; a run gives its value to
// its samples directly.
TEST(MediaMp4Reader, CompositionOffsets) {
    struct Case {
        const char* name;
        Buffer ctts;
        std::vector<std::int64_t> offsets;
    };
    const Case cases[] = {
        {"none", {}, {0, 0, 0}},
        {"version 0 is unsigned", ctts(0, {{1, 0xFFFFFFFF}, {2, 3}}), {4294967295ll, 3, 3}},
        {"version 1 is signed", ctts(1, {{1, 0xFFFFFFFF}, {1, 0x80000000}, {1, 7}}), {-1, -2147483648ll, 7}},
        {"shorter than the samples", ctts(0, {{1, 9}}), {9, 0, 0}},
        {"longer than the samples", ctts(1, {{2, 1}, {0xFFFFFFFF, 2}, {4, 4}}), {1, 1, 2}},
    };
    for (const Case& c : cases) {
        TrackBoxes track;
        track.ctts = c.ctts;
        const Track t = only_track(movie_file(track));
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(t.samples[i].composition_offset, c.offsets[i]) << c.name << " " << i;
    }
}

TEST(MediaMp4Reader, TracksKeepFileOrder) {
    TrackBoxes sound;
    sound.hdlr = hdlr("soun");
    sound.mdhd = mdhd(48000, 3072);
    sound.stsd = stsd(mp4a(48000, esds(0x40, aac_lc_48k_mono())));
    TrackBoxes meta;
    meta.hdlr = hdlr("meta");
    const Movie movie = read_ok(movie_file({sound.trak(), TrackBoxes{}.trak(), meta.trak()}));
    ASSERT_EQ(movie.tracks.size(), 3u);
    EXPECT_EQ(movie.tracks[0].kind, TrackKind::Sound);
    EXPECT_EQ(movie.tracks[1].kind, TrackKind::Video);
    EXPECT_EQ(movie.tracks[2].kind, TrackKind::Other);
}

// Sample 0 starts at offset 0, so its size alone decides where it ends. The size table keeps three
// fixed 32-bit entries, so writing the file's length into it does not change that length.
TEST(MediaMp4Reader, SamplesMayEndExactlyAtTheEndOfTheFile) {
    Buffer file = movie_file(TrackBoxes{});
    TrackBoxes track;
    track.sizes = stsz({static_cast<std::uint32_t>(file.size()), 0, 0});
    file = movie_file(track);
    EXPECT_EQ(only_track(file).samples[0].size, file.size());
    track.sizes = stsz({static_cast<std::uint32_t>(file.size() + 1), 0, 0});
    const auto past = read_movie(movie_file(track));
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error(), "a sample lies past the end of the file");
}

}  // namespace
}  // namespace torva::media
