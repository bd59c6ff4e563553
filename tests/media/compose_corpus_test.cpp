// Whole compositions compared byte for byte, with no tolerance: the SSE2
// composer, the reference composer and composition written straight from its
// definition one row at a time (which checks the four-row structure that the
// two composers share), on thousands of random pictures and on every real
// clip among the fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "media/mp4/mp4_reader.h"
#include "media/video/av1_decoder.h"
#include "media/video/colour_matrix.h"
#include "media/video/compose_kernels.h"
#include "media/video/composer.h"
#include "media/video/resample_filter.h"
#include "test_pictures.h"

namespace torva::media {
namespace {

using testing::OwnedPicture;

// Column sums of output row y over `width` columns of a plane.
std::vector<float> vertical(const std::uint8_t* plane, std::ptrdiff_t stride, const ResampleFilter& f, std::uint32_t y,
                            std::uint32_t width) {
    std::vector<float> out(width, 0.0f);
    // The taps are added in order from 0. Float sums depend on their order, and the result is
    // later compared byte for byte.
    for (std::uint32_t k = 0; k < f.taps; ++k) {
        // Weights and indices are stored `taps` to an output row: with 2 taps, row 3 uses entries
        // 6 and 7. The indices are rows of the whole plane, so the opacity filter already includes
        // its offset.
        const std::size_t t = static_cast<std::size_t>(y) * f.taps + k;
        for (std::uint32_t x = 0; x < width; ++x) out[x] += f.weights[t] * static_cast<float>(plane[f.indices[t] * stride + x]);
    }
    return out;
}

// Resamples one row that vertical has already summed. The arithmetic here is part of the expected
// result: a different rounding in the last bit of a float can change an output byte.
std::vector<float> horizontal(const std::vector<float>& in, const ResampleFilter& f, std::uint32_t destination) {
    // An identity filter passes the row on untouched, which needs `in` to be `destination` long
    // already.
    if (f.identity) return in;
    std::vector<float> out(destination);
    for (std::uint32_t i = 0; i < destination; ++i) {
        const std::uint32_t* at = f.indices.data() + static_cast<std::size_t>(i) * f.taps;
        const float* w = f.weights.data() + static_cast<std::size_t>(i) * f.taps;
        // A single tap takes the source value as it is, without applying its weight.
        if (f.taps == 1) {
            out[i] = in[at[0]];
        } else if (f.taps == 2) {
            out[i] = w[1] * in[at[1]] + w[0] * in[at[0]];
        } else {
            float sum = 0.0f;
            for (std::uint32_t k = 0; k < f.taps; ++k) sum += w[k] * in[at[k]];
            out[i] = sum;
        }
    }
    return out;
}

// Works out each output row on its own: vertical sums, then horizontal ones, then one
// convert_pixel call a pixel. It neither groups rows nor skips clear blocks, so a mistake in
// either would show up as a difference from the composers.
std::vector<std::uint8_t> textbook(const PicturePlanes& p, std::uint32_t tw, std::uint32_t th) {
    const auto w = static_cast<std::uint32_t>(p.width);
    const auto h = static_cast<std::uint32_t>(p.height);
    // The top half is colour and the bottom half opacity. With 101 rows each half has 50, the
    // opacity starts at row 51, and the luma of row 50 is used by neither.
    const std::uint32_t half = h / 2;
    const bool chroma = p.layout != LayoutMonochrome;
    // Shifts that halve the chroma plane: both ways for 4:2:0, across only for 4:2:2, neither for
    // 4:4:4.
    const std::uint32_t sx = p.layout == Layout420 || p.layout == Layout422 ? 1 : 0;
    const std::uint32_t sy = p.layout == Layout420 ? 1 : 0;
    // Rounded up, so 5 luma columns have 3 chroma columns.
    const std::uint32_t cw = (w + sx) >> sx;
    // Chroma rows that touch the colour half, rounded up. With 6 rows of 4:2:0 the half is 3 and
    // this gives 2; the second of them also covers row 3, the first opacity row. At least one row
    // is kept even when the half is empty.
    const std::uint32_t colour_rows = std::clamp((half + sy) >> sy, 1u, (h + sy) >> sy);
    const ResampleFilter luma_h = make_resample_filter(w, tw);
    const ResampleFilter colour_v = make_resample_filter(half, th);
    // The third argument moves the source rows down to the opacity half; the lengths are the same
    // as for colour.
    const ResampleFilter alpha_v = make_resample_filter(half, th, h - half);
    const ResampleFilter chroma_h = make_resample_filter(cw, tw);
    const ResampleFilter chroma_v = make_resample_filter(colour_rows, th);
    const ColourMatrix m = colour_matrix(p);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(tw) * th * 4);
    for (std::uint32_t y = 0; y < th; ++y) {
        const auto luma = horizontal(vertical(p.luma, p.luma_stride, colour_v, y, w), luma_h, tw);
        const auto alpha = horizontal(vertical(p.luma, p.luma_stride, alpha_v, y, w), luma_h, tw);
        // 128 is neutral chroma, so a monochrome picture comes out grey without its chroma planes
        // being read.
        std::vector<float> cb(tw, 128.0f), cr(tw, 128.0f);
        if (chroma) {
            cb = horizontal(vertical(p.cb, p.chroma_stride, chroma_v, y, cw), chroma_h, tw);
            cr = horizontal(vertical(p.cr, p.chroma_stride, chroma_v, y, cw), chroma_h, tw);
        }
        for (std::uint32_t x = 0; x < tw; ++x) {
            const std::uint32_t pixel = convert_pixel(luma[x], alpha[x], cb[x], cr[x], m);
            // Copied as bytes, so the byte vector need not be aligned for 32-bit writes.
            std::memcpy(&out[(static_cast<std::size_t>(y) * tw + x) * 4], &pixel, 4);
        }
    }
    return out;
}

std::size_t differing_bytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Buffers of different size never count as equal: the larger size is returned, which is above
    // 0 even if the other is empty.
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// Sides from 1 to `most`, small ones far more often (each doubling of the
// side is as likely as the next), and the largest now and then.
std::uint32_t side(std::mt19937& random, std::uint32_t least, std::uint32_t most) {
    // About one draw in 40 takes the largest side outright, which the distribution below seldom
    // reaches.
    if (random() % 40 == 0) return most;
    // Uniform in the exponent: for 1 to 96 it runs from 0 to 6.6, so 1, 2 to 3 and 4 to 7 are
    // equally likely. The + 1 gives `most` a share of its own after truncation, and the clamp
    // catches rounding at either end.
    std::uniform_real_distribution<double> exponent(std::log2(least), std::log2(most + 1.0));
    return std::clamp(static_cast<std::uint32_t>(std::exp2(exponent(random))), least, most);
}

// Some of the opacity at or below black, the rest anything: a left part of
// the colour picture fully transparent, as a character's surroundings are.
void clear_part(OwnedPicture& picture, std::mt19937& random) {
    const std::int64_t w = picture.planes.width, h = picture.planes.height;
    // From 0 to w inclusive, so anything from no column to the whole width can be cleared.
    const std::int64_t clear_to = static_cast<std::int64_t>(random() % static_cast<std::uint32_t>(w + 1));
    // The full range flag only counts with a sequence header; otherwise black is 16. The picture's
    // flags must therefore be set before this is called.
    const auto black = static_cast<std::uint32_t>(picture.planes.full_range && picture.planes.has_sequence_header ? 0 : 16);
    for (std::int64_t row = h - h / 2; row < h; ++row) {
        for (std::int64_t x = 0; x < clear_to; ++x) picture.y(x, row) = static_cast<std::uint8_t>(random() % (black + 1));
    }
}

// 5 000 pictures in ten shards of 500 that the test runner can run side
// by side; each shard has its own seed.
constexpr int shards = 10;
// Each round composes two pictures, which makes the 500 of a shard.
constexpr int rounds_per_shard = 250;

class ComposeCorpus : public ::testing::TestWithParam<int> {};

TEST_P(ComposeCorpus, RandomPicturesAreIdenticalOnEveryPath) {
    if (!sse2_kernels()) GTEST_SKIP() << "this build has no SSE2 path";
    // A fixed seed for each shard, so a failing round comes back on the next run with the same
    // standard library.
    std::mt19937 random{20260101u + static_cast<std::uint32_t>(GetParam())};
    const int layouts[] = {LayoutMonochrome, Layout420, Layout422, Layout444};
    std::size_t pictures = 0, bytes = 0, differing = 0, skipped = 0;
    for (int round = 0; round < rounds_per_shard; ++round) {
        const std::int64_t width = side(random, 1, 96);
        // At least 2 rows, so that each half has one.
        const std::int64_t height = side(random, 2, 160);
        const int layout = layouts[round % 4];
        // Two rounds in three have no padding; the others add 0 to 39, so code that takes the
        // stride for the width is caught.
        const std::int64_t padding = random() % 3 == 0 ? static_cast<std::int64_t>(random() % 40) : 0;
        // Own size every few rounds, so that the identity pass is covered.
        const bool own = round % 9 == 0;
        const std::uint32_t tw = own ? static_cast<std::uint32_t>(width) : side(random, 1, 520);
        // Own size means half the height, as the drawn picture is only one of the two halves.
        const std::uint32_t th = own ? static_cast<std::uint32_t>(height / 2) : side(random, 1, 520);
        const bool header = round % 7 != 0;
        const bool full = round % 2 == 0;
        const int code = round % 3 == 0 ? 6 : 1;
        // Two pictures through the same composers: the second decides from
        // the first whether to skip the clear blocks.
        Composer scalar(ComposePath::Scalar), sse2(ComposePath::Sse2);
        for (int picture_of_two = 0; picture_of_two < 2; ++picture_of_two) {
            OwnedPicture picture(width, height, layout, padding);
            picture.randomise(random);
            picture.planes.has_sequence_header = header;
            picture.planes.full_range = full;
            picture.planes.matrix_coefficients = code;
            // Has to come last: randomise would overwrite the cleared part, and the black level
            // depends on the flags just set.
            clear_part(picture, random);
            Frame a, b;
            // The caller sets the target size and compose fills in the pixels.
            a.width = b.width = tw;
            a.height = b.height = th;
            ASSERT_TRUE(scalar.compose(picture.planes, a).ok());
            ASSERT_TRUE(sse2.compose(picture.planes, b).ok());
            // Both composers must make the same choice, or the byte comparison would set a
            // skipping run against a full one.
            ASSERT_EQ(scalar.skipped_clear(), sse2.skipped_clear());
            skipped += sse2.skipped_clear();
            // Scalar against SSE2 and textbook against scalar: if both counts are 0, all three
            // agree.
            const std::size_t d = differing_bytes(a.pixels, b.pixels) + differing_bytes(textbook(picture.planes, tw, th), a.pixels);
            ASSERT_EQ(d, 0u) << "round " << round << ": " << width << "x" << height << " layout " << layout << " padding "
                             << padding << " -> " << tw << "x" << th;
            differing += d;
            bytes += a.pixels.size();
            ++pictures;
        }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(pictures, 2u * rounds_per_shard);
    // Both ways of composing were taken, many times each.
    EXPECT_GT(skipped, pictures / 10);
    // With 500 pictures, from 51 to 449 must have skipped.
    EXPECT_LT(skipped, pictures - pictures / 10);
    std::cout << pictures << " pictures, " << bytes << " bytes, " << differing << " differing\n";
}

// Range leaves out its end, so the shards are 0 to 9.
INSTANTIATE_TEST_SUITE_P(Shards, ComposeCorpus, ::testing::Range(0, shards));

// Every real clip at nine target sizes, one size per test.
struct TargetSize {
    std::uint32_t width, height;
};
void PrintTo(const TargetSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class ComposeFixtures : public ::testing::TestWithParam<TargetSize> {};

TEST_P(ComposeFixtures, ClipsAreIdenticalOnEveryPath) {
    if (!sse2_kernels()) GTEST_SKIP() << "this build has no SSE2 path";
    const std::uint32_t size[2] = {GetParam().width, GetParam().height};
    std::size_t clips = 0, frames = 0, bytes = 0, differing = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TORVA_VIDEO_FIXTURES)) {
        if (entry.path().extension() != ".mp4") continue;
        const std::vector<std::uint8_t> file = testing::load_file(entry.path());
        auto movie = read_movie(file);
        // A file that cannot be read as a movie is passed over, not failed; the minimum number of
        // clips at the end keeps this from emptying the test.
        if (!movie) continue;
        const auto video = std::find_if(movie->tracks.begin(), movie->tracks.end(),
                                        [](const Track& t) { return t.kind == TrackKind::Video && t.codec.av1(); });
        // Clips whose first video track is not AV1, or whose pictures are
        // not 8-bit, are refused before composition; they have nothing to
        // compare.
        if (video == movie->tracks.end() || video != std::find_if(movie->tracks.begin(), movie->tracks.end(),
                                                                  [](const Track& t) { return t.kind == TrackKind::Video; })) {
            continue;
        }
        bool composed = false;
        {
            // New decoder and composers for each clip, so that the choice to skip clear blocks is
            // never based on another clip's picture.
            Av1Decoder decoder;
            ASSERT_TRUE(decoder.open(1).ok());
            Composer scalar(ComposePath::Scalar), sse2(ComposePath::Sse2);
            for (;;) {
                DecodedPicture picture;
                auto got = decoder.next_picture(file, video->samples, picture);
                ASSERT_TRUE(got.ok()) << entry.path();
                if (!*got) break;
                // The planes point into `picture`, which has to stay alive until all three
                // compositions are done.
                const PicturePlanes planes = planes_of(picture.get());
                // An unsupported picture ends the clip quietly, and a clip that stops at its first
                // picture is not counted.
                if (!check_picture(planes).ok()) break;
                Frame a, b;
                a.width = b.width = size[0];
                a.height = b.height = size[1];
                ASSERT_TRUE(scalar.compose(planes, a).ok());
                ASSERT_TRUE(sse2.compose(planes, b).ok());
                const std::size_t d = differing_bytes(a.pixels, b.pixels) +
                                      differing_bytes(textbook(planes, size[0], size[1]), a.pixels);
                // EXPECT here, unlike the random test, so that one bad frame does not hide the
                // results of the remaining clips.
                EXPECT_EQ(d, 0u) << entry.path().filename() << " at " << size[0] << "x" << size[1];
                differing += d;
                bytes += a.pixels.size();
                ++frames;
                composed = true;
            }
        }
        clips += composed;
    }
    // Guards against a pass in which nearly every clip was skipped.
    EXPECT_GE(clips, 8u);
    EXPECT_EQ(differing, 0u);
    std::cout << clips << " clips, " << frames << " frames, " << bytes << " bytes, " << differing << " differing\n";
}

// Heights 5, 47 and 130 leave 1, 3 and 2 rows over after groups of four, and widths 7, 31 and 257
// are odd. TargetSize has no `name` for CaseName to read, so the lambda makes names such as 7x5.
INSTANTIATE_TEST_SUITE_P(Sizes, ComposeFixtures,
                         ::testing::Values(TargetSize{1, 1}, TargetSize{7, 5}, TargetSize{16, 16}, TargetSize{31, 47},
                                           TargetSize{64, 64}, TargetSize{100, 60}, TargetSize{200, 200},
                                           TargetSize{257, 130}, TargetSize{520, 520}),
                         [](const auto& size_info) {
                             return std::to_string(size_info.param.width) + "x" + std::to_string(size_info.param.height);
                         });

}  // namespace
}  // namespace torva::media
