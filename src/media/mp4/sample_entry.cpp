/*
 * Works out a track's codec from the first entry of its stsd box. read_sample_codec chooses by the
 * entry's type: av01 gives the picture size, mp4a goes on to read_mp4a, and other types come back
 * as SampleCodec::Other without failing. For mp4a the esds box is located and parse_esds walks its
 * descriptors; the track is accepted only with an AAC object type and a decoder config.
 */
#include "media/mp4/sample_entry.h"

#include <cstdio>
#include <optional>
#include <string>

#include "core/try.h"

namespace torva::media {

namespace {

// A descriptor's size: up to four bytes of seven bits each, most significant
// first, continuing while the high bit is set.
Result<std::uint32_t> descriptor_size(BoxCursor& cursor) {
    // Each byte adds seven bits: 0x81 0x05 gives (1 << 7) | 5 = 133. Four bytes make at most 28
    // bits, so the shift loses nothing.
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) {
        TORVA_TRY(const std::uint8_t byte, cursor.u8());
        size = (size << 7) | (byte & 0x7Fu);
        if ((byte & 0x80u) == 0) break;
    }
    return size;
}

bool is_aac_object_type(std::uint8_t object_type) {
    return object_type == 0x40 || object_type == 0x66 || object_type == 0x67 || object_type == 0x68;
}

Result<SampleCodec> read_av01(Bytes entry) {
    BoxCursor cursor(entry);
    TORVA_CHECK(cursor.skip(24));
    TORVA_TRY(const std::uint16_t width, cursor.u16());
    TORVA_TRY(const std::uint16_t height, cursor.u16());
    return SampleCodec{SampleCodec::Av1{width, height}};
}

Result<SampleCodec> read_mp4a(Bytes entry) {
    BoxCursor cursor(entry);
    TORVA_CHECK(cursor.skip(8));
    TORVA_TRY(const std::uint16_t version, cursor.u16());
    // Revision, vendor, channel count, sample size, compression id and packet
    // size: the decoder learns the channel count from the config instead.
    TORVA_CHECK(cursor.skip(14));
    TORVA_TRY(const std::uint32_t rate, cursor.u32());
    // Sound entries of versions 1 and 2 carry extra fields before their child boxes. Unless they
    // are skipped, find_box would take those fields for a box header.
    if (version == 1) {
        TORVA_CHECK(cursor.skip(16));
    } else if (version == 2) {
        TORVA_CHECK(cursor.skip(36));
    }

    const Bytes children = cursor.rest();
    TORVA_TRY(std::optional<Bytes> esds, find_box(children, box_type("esds")));
    if (!esds) {
        // Some files wrap the esds in a wave box; it is looked into only when the entry has no
        // esds directly.
        TORVA_TRY(const std::optional<Bytes> wave, find_box(children, box_type("wave")));
        if (wave) {
            TORVA_TRY(esds, find_box(*wave, box_type("esds")));
        }
    }
    if (!esds) return fail("an mp4a track has no esds");

    TORVA_TRY(EsdsInfo info, parse_esds(*esds));
    // A stream type with no specific info of its own (MP3 is the usual one)
    // is named by its object type rather than called incomplete.
    const bool names_another_codec = info.has_decoder_config && !is_aac_object_type(info.object_type);
    // Together with the object type check below, this guarantees that info.config is set when it
    // is dereferenced: a missing config gets past here only with an object type that the next
    // check rejects.
    if (!info.config && !names_another_codec) {
        return fail("an esds box has no decoder specific info");
    }
    if (!is_aac_object_type(info.object_type)) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(info.object_type));
        return fail(std::string("an mp4a track with object type 0x") + hex + ", not AAC");
    }
    // The rate is 16.16 fixed point: 0xBB800000 >> 16 is 48000.
    return SampleCodec{SampleCodec::Aac{std::move(*info.config), rate >> 16}};
}

}  // namespace

Result<EsdsInfo> parse_esds(Bytes payload) {
    BoxCursor cursor(payload);
    TORVA_CHECK(cursor.skip(4));
    EsdsInfo info;
    // Descriptors are nested, but the loop reads them as one flat sequence. For tags 3 and 4 only
    // their own fixed fields are consumed, so the next turn starts at the first descriptor inside
    // them; their size is not used for stepping.
    for (;;) {
        if (cursor.remaining() == 0) return info;
        TORVA_TRY(const std::uint8_t tag, cursor.u8());
        TORVA_TRY(const std::uint32_t size, descriptor_size(cursor));
        switch (tag) {
            case 3: {  // ES descriptor: its nested descriptors follow its own fields
                TORVA_CHECK(cursor.skip(2));
                TORVA_TRY(const std::uint8_t flags, cursor.u8());
                // The top three flag bits each announce an optional field. All of them must be
                // stepped over, or the next tag would be read from the middle of this descriptor.
                if (flags & 0x80u) TORVA_CHECK(cursor.skip(2));
                if (flags & 0x40u) {
                    TORVA_TRY(const std::uint8_t url_length, cursor.u8());
                    TORVA_CHECK(cursor.skip(url_length));
                }
                if (flags & 0x20u) TORVA_CHECK(cursor.skip(2));
                break;
            }
            case 4: {  // decoder config
                TORVA_TRY(info.object_type, cursor.u8());
                info.has_decoder_config = true;
                TORVA_CHECK(cursor.skip(12));
                break;
            }
            case 5: {  // decoder specific info
                TORVA_TRY(const Bytes config, cursor.take(size));
                // A size of 0 still sets config, to an empty vector, which differs from having
                // none.
                info.config.emplace(config.begin(), config.end());
                return info;
            }
            default:
                TORVA_CHECK(cursor.skip(size));
                break;
        }
    }
}

Result<SampleCodec> read_sample_codec(Bytes stbl) {
    TORVA_TRY(const std::optional<Bytes> stsd, find_box(stbl, box_type("stsd")));
    if (!stsd) return fail("a track has no sample description");
    BoxCursor cursor(*stsd);
    TORVA_CHECK(cursor.skip(4));
    TORVA_TRY(const std::uint32_t entry_count, cursor.u32());
    if (entry_count == 0) return fail("a track has no sample description");
    // next_box reports fewer than 8 bytes as no box rather than as a failure, so this check is
    // what allows entry to be dereferenced below.
    if (cursor.remaining() < 8) return fail("a sample description is cut");
    TORVA_TRY(const std::optional<Box> entry, next_box(cursor));
    if (entry->type == box_type("av01")) return read_av01(entry->payload);
    if (entry->type == box_type("mp4a")) return read_mp4a(entry->payload);
    return SampleCodec{};
}

}  // namespace torva::media
