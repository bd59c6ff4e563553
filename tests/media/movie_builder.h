// The boxes of a small but complete movie, each replaceable, so that a test
// states only what differs from a good file.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "box_writer.h"

namespace torva::media::testing {

// Version 1 widens the two times before the timescale from 4 to 8 bytes each, and the duration
// after it likewise. The duration is written as 0 in both versions.
inline Buffer mvhd(std::uint32_t timescale, std::uint8_t version = 0) {
    return box("mvhd", {full(version), zeros(version == 1 ? 16 : 8), u32(timescale),
                        zeros(version == 1 ? 8 : 4), zeros(80)});
}

// Version 0 has 32 bits for the duration, so a longer one needs version 1 or loses its upper half
// in the cast.
inline Buffer mdhd(std::uint32_t timescale, std::uint64_t duration, std::uint8_t version = 0) {
    if (version == 1) return box("mdhd", {full(1), zeros(16), u32(timescale), u64(duration), zeros(4)});
    return box("mdhd", {full(0), zeros(8), u32(timescale), u32(static_cast<std::uint32_t>(duration)), zeros(4)});
}

inline Buffer hdlr(std::string_view handler) {
    return box("hdlr", {full(0), zeros(4), text(handler), zeros(12), u8(0)});
}

// The 24 bytes before the width and the 50 after the height complete the fixed part of a visual
// sample entry, 78 bytes in all. No child boxes follow.
inline Buffer av01(std::uint16_t width, std::uint16_t height) {
    return box("av01", {zeros(24), u16(width), u16(height), zeros(50)});
}

struct Edit {
    std::uint64_t segment_duration;
    std::int64_t media_time;
};

// A media time of -1, which marks an empty edit, becomes all one bits in either width. The count
// is taken from the list, so a table that lies about its length has to be built by hand.
inline Buffer elst(std::uint8_t version, const std::vector<Edit>& edits) {
    Buffer out = cat({full(version), u32(static_cast<std::uint32_t>(edits.size()))});
    for (const Edit& e : edits) {
        if (version == 1) {
            out = cat({out, u64(e.segment_duration), u64(static_cast<std::uint64_t>(e.media_time))});
        } else {
            out = cat({out, u32(static_cast<std::uint32_t>(e.segment_duration)),
                       u32(static_cast<std::uint32_t>(e.media_time))});
        }
        // The playback rate 1.0 as a 16.16 fixed-point number.
        out = cat({out, u32(0x00010000)});
    }
    return box("elst", {out});
}

// A descriptor with a one-byte size, or the size in `size_bytes` 7-bit groups.
inline Buffer descriptor(std::uint8_t tag, const Buffer& body, int size_bytes = 1) {
    // The highest group comes first, and the top bit of a group says that another follows. A body
    // of 200 bytes with size_bytes 2 gives 0x81 0x48: 1 * 128 + 72. One group holds sizes up to
    // 127.
    Buffer size;
    for (int i = size_bytes - 1; i >= 0; --i) {
        auto group = static_cast<std::uint8_t>((body.size() >> (7 * i)) & 0x7F);
        if (i != 0) group |= 0x80;
        size.push_back(group);
    }
    return cat({u8(tag), size, body});
}

// 0x15 is stream type 5, audio, shifted left by two, with the reserved low bit set. The 11 zero
// bytes are the buffer size and the two bit rates, and the nested descriptors must come after
// them.
inline Buffer decoder_config(std::uint8_t object_type, const Buffer& nested) {
    return descriptor(4, cat({u8(object_type), u8(0x15), zeros(11), nested}));
}

// Nests the descriptors as a player expects them: tag 3 holds an id and flags, then tag 4 with the
// config inside it as tag 5, then tag 6.
inline Buffer esds(std::uint8_t object_type, const Buffer& config) {
    const Buffer es = cat({u16(1), u8(0), decoder_config(object_type, descriptor(5, config)), descriptor(6, u8(2))});
    return box("esds", {full(0), descriptor(3, es)});
}

// The AudioSpecificConfig of AAC-LC, 48 kHz, mono.
inline Buffer aac_lc_48k_mono() { return {0x11, 0x88}; }

// The rate is 16.16 fixed point, so it must stay below 65536 Hz. Versions 1 and 2 are the
// QuickTime layouts, whose extra 16 or 36 bytes stand between the fixed fields and the child
// boxes.
inline Buffer mp4a(std::uint32_t rate, const Buffer& children, std::uint16_t version = 0) {
    Buffer extension = version == 1 ? zeros(16) : version == 2 ? zeros(36) : Buffer{};
    return box("mp4a", {zeros(6), u16(1), u16(version), zeros(6), u16(1), u16(16), zeros(4), u32(rate << 16),
                        extension, children});
}

// The count is written as given and not derived from the entry, so a test can make the two
// disagree.
inline Buffer stsd(const Buffer& entry, std::uint32_t count = 1) { return box("stsd", {full(0), u32(count), entry}); }

inline Buffer stsz(const std::vector<std::uint32_t>& sizes) {
    // The 0 before the count is the common sample size; it says that a table of single sizes
    // follows.
    Buffer out = cat({full(0), u32(0), u32(static_cast<std::uint32_t>(sizes.size()))});
    for (std::uint32_t s : sizes) out = cat({out, u32(s)});
    return box("stsz", {out});
}

// A size other than 0 applies to all samples, so no table follows the count.
inline Buffer stsz_constant(std::uint32_t size, std::uint32_t count) {
    return box("stsz", {full(0), u32(size), u32(count)});
}

inline Buffer stco(const std::vector<std::uint32_t>& offsets) {
    Buffer out = cat({full(0), u32(static_cast<std::uint32_t>(offsets.size()))});
    for (std::uint32_t o : offsets) out = cat({out, u32(o)});
    return box("stco", {out});
}

inline Buffer co64(const std::vector<std::uint64_t>& offsets) {
    Buffer out = cat({full(0), u32(static_cast<std::uint32_t>(offsets.size()))});
    for (std::uint64_t o : offsets) out = cat({out, u64(o)});
    return box("co64", {out});
}

struct Run {
    std::uint32_t first_chunk;
    std::uint32_t samples_per_chunk;
};

inline Buffer stsc(const std::vector<Run>& runs) {
    Buffer out = cat({full(0), u32(static_cast<std::uint32_t>(runs.size()))});
    // The last field is the index of the sample description, counted from 1.
    for (const Run& r : runs) out = cat({out, u32(r.first_chunk), u32(r.samples_per_chunk), u32(1)});
    return box("stsc", {out});
}

// The value is a duration in stts and a composition offset in ctts. A negative offset has to be
// passed as its 32-bit two's complement.
struct TimeRun {
    std::uint32_t count;
    std::uint32_t value;
};

inline Buffer stts(const std::vector<TimeRun>& runs) {
    Buffer out = cat({full(0), u32(static_cast<std::uint32_t>(runs.size()))});
    for (const TimeRun& r : runs) out = cat({out, u32(r.count), u32(r.value)});
    return box("stts", {out});
}

inline Buffer ctts(std::uint8_t version, const std::vector<TimeRun>& runs) {
    Buffer out = cat({full(version), u32(static_cast<std::uint32_t>(runs.size()))});
    for (const TimeRun& r : runs) out = cat({out, u32(r.count), u32(r.value)});
    return box("ctts", {out});
}

// One track: three samples of 10, 20 and 30 bytes in one chunk at offset 0,
// 100 ticks apart, in a 1000 Hz video track of AV1 at 64x32.
struct TrackBoxes {
    // An empty Buffer adds no bytes, so this box and ctts are absent by default, and a test drops
    // another box by assigning {} to its member.
    Buffer edts;
    // The namespace is spelled out because the member hides the function of the same name.
    Buffer mdhd = testing::mdhd(1000, 300);
    Buffer hdlr = testing::hdlr("vide");
    Buffer stsd = testing::stsd(av01(64, 32));
    Buffer sizes = stsz({10, 20, 30});
    // The samples cover bytes 0 to 59, which lie in the leading boxes and not in the mdat. That is
    // enough for a reader that only checks them against the file's end.
    Buffer chunks = stco({0});
    Buffer stsc = testing::stsc({{1, 3}});
    Buffer stts = testing::stts({{3, 100}});
    Buffer ctts;
    Buffer extra_stbl;  // more stbl children, after the others

    Buffer stbl() const { return box("stbl", {stsd, sizes, chunks, stsc, stts, ctts, extra_stbl}); }
    // The vmhd stays even when a test puts a sound entry into the track.
    Buffer mdia() const { return box("mdia", {mdhd, hdlr, box("minf", {box("vmhd", {full(0, 1), zeros(8)}), stbl()})}); }
    Buffer trak() const { return box("trak", {box("tkhd", {full(0, 3), zeros(80)}), edts, mdia()}); }
};

inline Buffer ftyp() { return box("ftyp", {text("isom"), u32(512), text("isomav01")}); }

inline Buffer moov(std::initializer_list<Buffer> children) { return box("moov", children); }

// ftyp, then a moov with a 600 Hz mvhd and these tracks, then a small mdat.
inline Buffer movie_file(std::initializer_list<Buffer> traks) {
    // The movie runs at 600 Hz and the default track at 1000 Hz, so mixing up the two timescales
    // changes the results.
    Buffer children = mvhd(600);
    for (const Buffer& t : traks) children = cat({children, t});
    return cat({ftyp(), box("moov", {children}), box("mdat", {zeros(64)})});
}

inline Buffer movie_file(const TrackBoxes& track) { return movie_file({track.trak()}); }

}  // namespace torva::media::testing
