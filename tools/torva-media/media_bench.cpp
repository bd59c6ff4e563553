// Speed of the media paths that run on every clip load: reading a movie's
// tables, and decoding a clip's AAC sound.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "box_writer.h"
#include "core/read_file.h"
#include "media/mp4/mp4_reader.h"
#include "media/sound/sound_decode.h"
#include "movie_builder.h"

namespace {

using namespace torva::media;
using namespace torva::media::testing;

// 10 000 samples of 1 to 16 bytes in chunks of 10, with a size table, chunk
// offsets, one decode-time run and a composition offset per sample: the
// shape of a long clip's tables.
struct GeneratedMovie {
    Buffer file;
    std::size_t table_bytes = 0;
};

GeneratedMovie generate_movie() {
    constexpr std::uint32_t sample_count = 10000;
    constexpr std::uint32_t per_chunk = 10;
    std::vector<std::uint32_t> sizes(sample_count);
    for (std::uint32_t i = 0; i < sample_count; ++i) sizes[i] = 1 + i % 16;
    std::vector<std::uint32_t> offsets;
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < sample_count; ++i) {
        if (i % per_chunk == 0) offsets.push_back(offset);
        offset += sizes[i];
    }
    std::vector<TimeRun> composition;
    for (std::uint32_t i = 0; i < sample_count; ++i) composition.push_back({1, (i % 3) * 512});

    TrackBoxes track;
    track.sizes = stsz(sizes);
    track.stsc = stsc({{1, per_chunk}});
    track.stts = stts({{sample_count, 512}});
    track.ctts = ctts(0, composition);
    track.chunks = stco({});  // placed below, once the mdat's position is known
    const Buffer mdat_payload = zeros(offset);

    auto build = [&](std::uint32_t base) {
        std::vector<std::uint32_t> moved = offsets;
        for (auto& o : moved) o += base;
        TrackBoxes placed = track;
        placed.chunks = stco(moved);
        const Buffer moov_box = moov({mvhd(1000), placed.trak()});
        return std::pair<Buffer, std::size_t>{cat({ftyp(), moov_box, box("mdat", {mdat_payload})}), moov_box.size()};
    };
    const auto first = build(0);
    const auto base = static_cast<std::uint32_t>(first.first.size() - mdat_payload.size());
    auto placed = build(base);
    return {std::move(placed.first), placed.second};
}

void read_movie_tables(benchmark::State& state) {
    const GeneratedMovie movie = generate_movie();
    for (auto _ : state) {
        auto result = read_movie(movie.file);
        if (!result.ok()) {
            state.SkipWithError(result.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * movie.table_bytes));
}
BENCHMARK(read_movie_tables);

// The clip fixture's 11 access units played over and over make a sound of
// 2.3 s, as long as a typical clip's.
void decode_aac_clip_sound(benchmark::State& state) {
    auto read = torva::read_file_bytes(std::string(TORVA_MEDIA_FIXTURES) + "/clip-av1-aac.mp4");
    if (!read) {
        state.SkipWithError(read.error().c_str());
        return;
    }
    const std::vector<std::uint8_t> file = std::move(read).value();
    auto movie = read_movie(file);
    if (!movie.ok()) {
        state.SkipWithError(movie.error().c_str());
        return;
    }
    Track sound;
    for (const Track& t : movie->tracks) {
        if (t.kind == TrackKind::Sound) sound = t;
    }
    const std::vector<Sample> once = sound.samples;
    for (int i = 1; i < 10; ++i) sound.samples.insert(sound.samples.end(), once.begin(), once.end());
    sound.edits.clear();
    std::size_t frames = 0;
    for (auto _ : state) {
        auto decoded = decode_mp4_sound(file, sound, movie->timescale);
        if (!decoded.ok()) {
            state.SkipWithError(decoded.error().message.c_str());
            break;
        }
        frames = decoded->frames();
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["sound_seconds"] = static_cast<double>(frames) / 48000.0;
}
BENCHMARK(decode_aac_clip_sound)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
