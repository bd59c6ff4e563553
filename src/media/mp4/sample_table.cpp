/*
 * Builds a track's flat list of samples from the compact tables in its stbl box. read_samples
 * first reads the sizes, the chunk offsets and the sample-to-chunk runs as views over the file's
 * bytes, and place_samples joins the three into one Sample per size. Decode times and composition
 * offsets are then laid over that list in sample order, so they can only come after it. The extent
 * of a view is checked once, when it is read; its accessors check nothing, so an index must stay
 * below count.
 */
#include "media/mp4/sample_table.h"

#include <algorithm>
#include <optional>

#include "core/try.h"

namespace torva::media {

namespace {

// The size of each sample, read in place from stsz or stz2 rather than
// copied out, with every entry already known to be present.
struct SampleSizes {
    std::size_t count = 0;
    std::uint32_t constant = 0;  // not 0: every sample has this size and there is no table
    unsigned field_bits = 32;
    // Points into the file's bytes and does not own them; null when `constant` is set.
    const std::uint8_t* table = nullptr;

    std::uint32_t at(std::size_t i) const noexcept {
        if (constant != 0) return constant;
        switch (field_bits) {
            case 4: {
                // Two 4-bit sizes share a byte, the high half first: sample 5 is the low half of
                // table[2].
                const std::uint8_t byte = table[i / 2];
                return (i % 2 == 0) ? (byte >> 4) : (byte & 0x0Fu);
            }
            case 8: return table[i];
            case 16: return load_u16(table + 2 * i);
            default: return load_u32(table + 4 * i);
        }
    }
};

// Where each chunk starts, in bytes from the start of the file. The index is 0-based, unlike the
// chunk numbers in SampleToChunk.
struct ChunkOffsets {
    std::size_t count = 0;
    bool wide = false;  // co64
    const std::uint8_t* table = nullptr;

    std::uint64_t at(std::size_t i) const noexcept {
        return wide ? load_u64(table + 8 * i) : load_u32(table + 4 * i);
    }
};

// Runs of consecutive chunks that hold equally many samples. An entry is 12 bytes, and only its
// first two numbers are used: the run's first chunk and the samples per chunk. Where a run ends is
// known only from the start of the next one.
struct SampleToChunk {
    std::size_t count = 0;
    const std::uint8_t* table = nullptr;

    // Chunk numbers are 1-based; some writers put 0 in the first entry.
    std::uint64_t first_chunk(std::size_t i) const noexcept {
        // The minimum of 1 also matters to place_samples, which subtracts 1 from this number and
        // would otherwise wrap around.
        return std::max<std::uint32_t>(load_u32(table + 12 * i), 1);
    }
    std::uint32_t samples_per_chunk(std::size_t i) const noexcept { return load_u32(table + 12 * i + 4); }
};

// A counted table of `entry_size`-byte entries that starts at the cursor;
// fails with `message` when fewer entries are present than counted.
Result<const std::uint8_t*> counted_table(BoxCursor& cursor, std::uint32_t count, std::size_t entry_size,
                                          const char* message) {
    // Dividing avoids a product that could overflow; once this check passes, count * entry_size is
    // no more than remaining().
    if (cursor.remaining() / entry_size < count) return fail(message);
    TORVA_TRY(const Bytes table, cursor.take(count * entry_size));
    return table.data();
}

Result<SampleSizes> read_sample_sizes(Bytes stbl, std::uint64_t file_size) {
    TORVA_TRY(const std::optional<Bytes> stsz, find_box(stbl, box_type("stsz")));
    if (stsz) {
        BoxCursor cursor(*stsz);
        TORVA_CHECK(cursor.skip(4));
        TORVA_TRY(const std::uint32_t constant, cursor.u32());
        TORVA_TRY(const std::uint32_t count, cursor.u32());
        SampleSizes sizes;
        if (constant != 0) {
            // No table backs the count, so bound it by what could fit in the file.
            sizes.constant = constant;
            // A constant size is at least 1, so samples that do not overlap cannot outnumber the
            // file's bytes. A count of 4000000000 in a file of 1000 bytes becomes 1000, which also
            // limits what place_samples reserves.
            sizes.count = static_cast<std::size_t>(std::min<std::uint64_t>(count, file_size));
            return sizes;
        }
        TORVA_TRY(sizes.table, counted_table(cursor, count, 4, "the sample size table is cut"));
        sizes.count = count;
        return sizes;
    }

    TORVA_TRY(const std::optional<Bytes> stz2, find_box(stbl, box_type("stz2")));
    if (!stz2) return fail("a track has no sample sizes");
    BoxCursor cursor(*stz2);
    // Version, flags and three reserved bytes stand before the one-byte field size.
    TORVA_CHECK(cursor.skip(7));
    TORVA_TRY(const std::uint8_t field_size, cursor.u8());
    TORVA_TRY(const std::uint32_t count, cursor.u32());
    SampleSizes sizes;
    sizes.count = count;
    sizes.field_bits = field_size;
    // Widened to 64 bits so that the + 1 below cannot wrap at the largest count.
    const std::uint64_t needed = count;
    switch (field_size) {
        case 4:
            // An odd count ends in a half-used byte: 5 samples need (5 + 1) / 2 = 3 bytes.
            if (cursor.remaining() < (needed + 1) / 2) return fail("stz2 is cut");
            break;
        case 8:
            if (cursor.remaining() < needed) return fail("a box is cut");
            break;
        case 16:
            if (cursor.remaining() / 2 < needed) return fail("a box is cut");
            break;
        default:
            return fail("stz2 has an unknown field size");
    }
    sizes.table = cursor.rest().data();
    return sizes;
}

Result<ChunkOffsets> read_chunk_offsets(Bytes stbl) {
    TORVA_TRY(std::optional<Bytes> box, find_box(stbl, box_type("stco")));
    ChunkOffsets chunks;
    if (!box) {
        // co64 is looked for only when there is no stco; its offsets are 8 bytes each instead of
        // 4.
        TORVA_TRY(box, find_box(stbl, box_type("co64")));
        if (!box) return fail("a track has no chunk offsets");
        chunks.wide = true;
    }
    BoxCursor cursor(*box);
    TORVA_CHECK(cursor.skip(4));
    TORVA_TRY(const std::uint32_t count, cursor.u32());
    TORVA_TRY(chunks.table, counted_table(cursor, count, chunks.wide ? 8 : 4, "the chunk offset table is cut"));
    chunks.count = count;
    return chunks;
}

Result<SampleToChunk> read_sample_to_chunk(Bytes stbl) {
    TORVA_TRY(const std::optional<Bytes> stsc, find_box(stbl, box_type("stsc")));
    if (!stsc) return fail("a track has no stsc");
    BoxCursor cursor(*stsc);
    TORVA_CHECK(cursor.skip(4));
    TORVA_TRY(const std::uint32_t count, cursor.u32());
    SampleToChunk runs;
    TORVA_TRY(runs.table, counted_table(cursor, count, 12, "the sample-to-chunk table is cut"));
    runs.count = count;
    return runs;
}

// Goes through the runs, the chunks of each run and the samples of each chunk; within a chunk each
// sample starts where the one before it ended. With 10 sizes, 4 chunks and the runs (first chunk
// 1, 3 samples) and (first chunk 3, 2 samples), chunks 1 and 2 take samples 0 to 5, and chunks 3
// and 4 take samples 6 to 9.
Result<std::vector<Sample>> place_samples(const SampleSizes& sizes, const ChunkOffsets& chunks,
                                          const SampleToChunk& runs, std::uint64_t file_size) {
    std::vector<Sample> samples;
    samples.reserve(sizes.count);
    const std::size_t wanted = sizes.count;
    std::size_t index = 0;
    for (std::size_t run = 0; run < runs.count && index < wanted; ++run) {
        const std::uint32_t per_chunk = runs.samples_per_chunk(run);
        // A run of empty chunks places nothing; skipping it keeps a hostile
        // table of many overlapping empty runs from costing chunks x runs steps.
        if (per_chunk == 0) continue;
        std::uint64_t last = chunks.count;
        // A run ends just before the next run's first chunk, and the final run at the last chunk.
        // Capping at chunks.count keeps chunks.at within its table. When the next run starts no
        // later than this one, `last` falls below the first chunk and the loop places nothing.
        if (run + 1 < runs.count) last = std::min(last, runs.first_chunk(run + 1) - 1);
        for (std::uint64_t chunk = runs.first_chunk(run); chunk <= last && index < wanted; ++chunk) {
            std::uint64_t offset = chunks.at(static_cast<std::size_t>(chunk - 1));
            // The last chunk used may be declared larger than the number of samples still to
            // place.
            const std::size_t in_chunk = std::min<std::size_t>(per_chunk, wanted - index);
            for (std::size_t k = 0; k < in_chunk; ++k, ++index) {
                const std::uint32_t size = sizes.at(index);
                const std::uint64_t end = offset + size;
                // The first comparison catches a 64-bit sum that wrapped around, which a huge co64
                // offset can cause; the small wrapped end would pass the second one.
                if (end < offset || end > file_size) return fail("a sample lies past the end of the file");
                samples.push_back(Sample{offset, size, 0, 0});
                offset = end;
            }
        }
    }
    // Too few runs or chunks leave sizes without a place, and that is an error. Chunks left over
    // after the last size are accepted.
    if (samples.size() != wanted) return fail("the sample tables do not agree");
    return samples;
}

Status<> read_decode_times(Bytes stbl, std::vector<Sample>& samples) {
    TORVA_TRY(const std::optional<Bytes> stts, find_box(stbl, box_type("stts")));
    if (!stts) return fail("a track has no stts");
    BoxCursor cursor(*stts);
    TORVA_CHECK(cursor.skip(4));
    TORVA_TRY(const std::uint32_t count, cursor.u32());
    // Every entry is read even past the last sample, so a short table fails
    // however many samples it would have covered.
    if (cursor.remaining() / 8 < count) return fail("a box is cut");
    // A sample's time is the sum of the deltas before it: the entries (2 samples, delta 100) and
    // (2 samples, delta 50) give 0, 100, 200 and 250.
    std::uint64_t time = 0;
    std::size_t index = 0;
    for (std::uint32_t entry = 0; entry < count && index < samples.size(); ++entry) {
        const std::uint32_t run = cursor.u32_unchecked();
        const std::uint32_t delta = cursor.u32_unchecked();
        // A run may claim more samples than are left; the surplus is ignored, which keeps the
        // index inside the list.
        const std::size_t covered = std::min<std::size_t>(run, samples.size() - index);
        for (std::size_t k = 0; k < covered; ++k, ++index) {
            samples[index].decode_time = time;
            time += delta;
        }
    }
    return done();
}

Status<> read_composition_offsets(Bytes stbl, std::vector<Sample>& samples) {
    TORVA_TRY(const std::optional<Bytes> ctts, find_box(stbl, box_type("ctts")));
    // The table is optional: without it the offsets stay at the 0 that place_samples gave them.
    if (!ctts) return done();
    BoxCursor cursor(*ctts);
    TORVA_TRY(const std::uint8_t version, cursor.u8());
    TORVA_CHECK(cursor.skip(3));
    TORVA_TRY(const std::uint32_t count, cursor.u32());
    if (cursor.remaining() / 8 < count) return fail("a box is cut");
    std::size_t index = 0;
    for (std::uint32_t entry = 0; entry < count && index < samples.size(); ++entry) {
        const std::uint32_t run = cursor.u32_unchecked();
        const std::uint32_t raw = cursor.u32_unchecked();
        // Version 1 offsets are signed, so 0xFFFFFF00 is -256; in other versions the same bits are
        // 4294967040.
        const std::int64_t offset = version == 1 ? static_cast<std::int64_t>(static_cast<std::int32_t>(raw))
                                                 : static_cast<std::int64_t>(raw);
        const std::size_t covered = std::min<std::size_t>(run, samples.size() - index);
        for (std::size_t k = 0; k < covered; ++k, ++index) samples[index].composition_offset = offset;
    }
    return done();
}

}  // namespace

Result<std::vector<Sample>> read_samples(Bytes stbl, std::uint64_t file_size) {
    TORVA_TRY(const SampleSizes sizes, read_sample_sizes(stbl, file_size));
    TORVA_TRY(const ChunkOffsets chunks, read_chunk_offsets(stbl));
    TORVA_TRY(const SampleToChunk runs, read_sample_to_chunk(stbl));
    TORVA_TRY(std::vector<Sample> samples, place_samples(sizes, chunks, runs, file_size));
    // This pass and the next write into the samples in place and never change how many there are.
    TORVA_CHECK(read_decode_times(stbl, samples));
    TORVA_CHECK(read_composition_offsets(stbl, samples));
    return samples;
}

}  // namespace torva::media
