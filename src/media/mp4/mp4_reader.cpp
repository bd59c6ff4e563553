/*
 * Turns the bytes of a whole MP4 file into a Movie. read_movie first walks the top-level boxes to
 * pick the moov, then walks that box's children once, taking the movie timescale from mvhd and a
 * track from each trak that has media. read_track gathers the edits, the media header, the kind,
 * the codec and the samples by descending through the nested boxes with find_box. A failure in any
 * of these steps is handed up and ends the read, so one broken track fails the whole file.
 */
#include "media/mp4/mp4_reader.h"

#include <algorithm>
#include <optional>

#include "media/mp4/sample_entry.h"
#include "media/mp4/sample_table.h"
#include "core/try.h"

namespace torva::media {

namespace {

// The count comes from the file before any entry is read; a bogus count then
// fails on the reads rather than on the allocation.
constexpr std::size_t max_reserved_edits = 1024;

// A track without edts or elst has an empty list, which is not an error. An entry takes 20 bytes
// in version 1, with 64-bit times, and 12 bytes otherwise.
Result<std::vector<EditEntry>> read_edits(Bytes trak) {
    std::vector<EditEntry> edits;
    TORVA_TRY(const std::optional<Bytes> edts, find_box(trak, box_type("edts")));
    if (!edts) return edits;
    TORVA_TRY(const std::optional<Bytes> elst, find_box(*edts, box_type("elst")));
    if (!elst) return edits;
    BoxCursor cursor(*elst);
    TORVA_TRY(const std::uint8_t version, cursor.u8());
    TORVA_CHECK(cursor.skip(3));
    TORVA_TRY(const std::uint32_t count, cursor.u32());
    edits.reserve(std::min<std::size_t>(count, max_reserved_edits));
    for (std::uint32_t i = 0; i < count; ++i) {
        EditEntry entry;
        if (version == 1) {
            TORVA_TRY(entry.segment_duration, cursor.u64());
            TORVA_TRY(const std::uint64_t media_time, cursor.u64());
            entry.media_time = static_cast<std::int64_t>(media_time);
        } else {
            TORVA_TRY(entry.segment_duration, cursor.u32());
            TORVA_TRY(const std::uint32_t media_time, cursor.u32());
            // The step through int32_t keeps the sign: 0xFFFFFFFF becomes -1, an empty edit, and
            // not 4294967295.
            entry.media_time = static_cast<std::int32_t>(media_time);
        }
        TORVA_CHECK(cursor.skip(4));  // media rate
        edits.push_back(entry);
    }
    return edits;
}

Status<> read_media_header(Bytes mdia, Track& track) {
    TORVA_TRY(const std::optional<Bytes> mdhd, find_box(mdia, box_type("mdhd")));
    if (!mdhd) return fail("a track has no mdhd");
    BoxCursor cursor(*mdhd);
    TORVA_TRY(const std::uint8_t version, cursor.u8());
    TORVA_CHECK(cursor.skip(3));
    if (version == 1) {
        // The creation and modification times come before the timescale: two 64-bit fields in
        // version 1, two 32-bit ones otherwise.
        TORVA_CHECK(cursor.skip(16));
        TORVA_TRY(track.timescale, cursor.u32());
        TORVA_TRY(track.duration, cursor.u64());
    } else {
        TORVA_CHECK(cursor.skip(8));
        TORVA_TRY(track.timescale, cursor.u32());
        TORVA_TRY(track.duration, cursor.u32());
    }
    if (track.timescale == 0) return fail("a track has no timescale");
    return done();
}

Result<TrackKind> read_handler_kind(Bytes mdia) {
    TORVA_TRY(const std::optional<Bytes> hdlr, find_box(mdia, box_type("hdlr")));
    // The handler type follows 8 bytes of other fields, so 12 must be present. A missing or
    // shorter hdlr makes the track Other and does not fail the file.
    if (!hdlr || hdlr->size() < 12) return TrackKind::Other;
    const BoxType handler = load_u32(hdlr->data() + 8);
    if (handler == box_type("vide")) return TrackKind::Video;
    if (handler == box_type("soun")) return TrackKind::Sound;
    return TrackKind::Other;
}

Result<Bytes> find_sample_table(Bytes mdia) {
    TORVA_TRY(const std::optional<Bytes> minf, find_box(mdia, box_type("minf")));
    if (!minf) return fail("a track has no sample table");
    TORVA_TRY(const std::optional<Bytes> stbl, find_box(*minf, box_type("stbl")));
    if (!stbl) return fail("a track has no sample table");
    return *stbl;
}

// A track without media is nothing to play and is left out.
Result<std::optional<Track>> read_track(Bytes trak, std::uint64_t file_size) {
    TORVA_TRY(const std::optional<Bytes> mdia, find_box(trak, box_type("mdia")));
    if (!mdia) return std::optional<Track>{};
    Track track;
    // From here on a missing part is an error, even for a track whose kind turns out to be Other:
    // it too needs a timescale and sample tables that agree.
    TORVA_TRY(track.edits, read_edits(trak));
    TORVA_CHECK(read_media_header(*mdia, track));
    TORVA_TRY(track.kind, read_handler_kind(*mdia));
    TORVA_TRY(const Bytes stbl, find_sample_table(*mdia));
    TORVA_TRY(track.codec, read_sample_codec(stbl));
    TORVA_TRY(track.samples, read_samples(stbl, file_size));
    return std::optional<Track>{std::move(track)};
}

Result<std::uint32_t> read_movie_timescale(Bytes mvhd) {
    BoxCursor cursor(mvhd);
    TORVA_TRY(const std::uint8_t version, cursor.u8());
    TORVA_CHECK(cursor.skip(3));
    // These are the same two leading times as in mdhd, again 16 or 8 bytes.
    TORVA_CHECK(cursor.skip(version == 1 ? 16 : 8));
    return cursor.u32();
}

// The last top-level moov, after checking every top-level box.
Result<std::optional<Bytes>> find_last_moov(Bytes file) {
    BoxCursor cursor(file);
    std::optional<Bytes> moov;
    for (;;) {
        TORVA_TRY(const std::optional<Box> box, next_box(cursor));
        if (!box) return moov;
        if (box->type == box_type("moof")) return fail("fragmented MP4 files are not supported");
        // There is no early return here: a later moov replaces this one, and a moof or a malformed
        // box behind it still fails the file.
        if (box->type == box_type("moov")) moov = box->payload;
    }
}

}  // namespace

Result<Movie> read_movie(Bytes file) {
    TORVA_TRY(const std::optional<Bytes> moov, find_last_moov(file));
    if (!moov) return fail("no moov box: not an MP4 file");

    Movie movie;
    // Zero stands for "not read yet" in place of Movie's default of 1, so the check after the loop
    // catches both a missing mvhd and one that holds 0.
    movie.timescale = 0;
    BoxCursor cursor(*moov);
    for (;;) {
        TORVA_TRY(const std::optional<Box> box, next_box(cursor));
        if (!box) break;
        if (box->type == box_type("mvhd")) {
            TORVA_TRY(movie.timescale, read_movie_timescale(box->payload));
        } else if (box->type == box_type("trak")) {
            // The length of the whole file is passed down, not that of the trak, because sample
            // offsets count from the start of the file.
            TORVA_TRY(std::optional<Track> track, read_track(box->payload, file.size()));
            if (track) movie.tracks.push_back(std::move(*track));
        }
    }
    if (movie.timescale == 0) return fail("the movie has no timescale");
    return movie;
}

}  // namespace torva::media
