// libdav1d's thread count: chosen by the size of the clip's pictures, and
// never a cause of different pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "media/mp4/mp4_reader.h"
#include "media/video/av1_decoder.h"

namespace torva::media {
namespace {

struct CountCase {
    unsigned logical;
    std::uint32_t width, height;  // coded: colour and opacity stacked
    int threads;
};

TEST(DecoderThreads, FollowThePictureSize) {
    const CountCase cases[] = {
        // Characters up to 400 x 400: one thread, however many processors.
        {16, 256, 512, 1}, {0, 256, 512, 1}, {4, 400, 800, 1}, {2, 64, 64, 1},
        // Up to 1024 x 1024: two, where there are two.
        {16, 400, 802, 2}, {16, 512, 1024, 2}, {0, 512, 1024, 2}, {1, 512, 1024, 1}, {16, 1024, 2048, 2},
        // Larger: the logical processors, at most 4, 2 when unknown.
        {16, 1024, 2050, 4}, {3, 2048, 4096, 3}, {0, 2048, 4096, 2}, {1, 4096, 8192, 1}, {64, 65535, 65535, 4},
    };
    for (const CountCase& c : cases) {
        EXPECT_EQ(decoder_thread_count(c.logical, c.width, c.height), c.threads)
            << c.logical << " processors, " << c.width << "x" << c.height;
    }
}

// Every plane of every picture of a pass, row by row without the padding.
std::vector<std::uint8_t> decode_all(const std::vector<std::uint8_t>& file, const Track& video, int threads, int& pictures) {
    Av1Decoder decoder;
    EXPECT_TRUE(decoder.open(threads).ok());
    std::vector<std::uint8_t> bytes;
    pictures = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (;;) {
            DecodedPicture picture;
            auto got = decoder.next_picture(file, video.samples, picture);
            EXPECT_TRUE(got.ok());
            if (!got || !*got) break;
            const PicturePlanes p = planes_of(picture.get());
            for (std::int64_t y = 0; y < p.height; ++y) {
                const std::uint8_t* row = p.luma + y * p.luma_stride;
                bytes.insert(bytes.end(), row, row + p.width);
            }
            for (const std::uint8_t* plane : {p.cb, p.cr}) {
                for (std::int64_t y = 0; y < (p.height + 1) / 2; ++y) {
                    const std::uint8_t* row = plane + y * p.chroma_stride;
                    bytes.insert(bytes.end(), row, row + (p.width + 1) / 2);
                }
            }
            bytes.push_back(static_cast<std::uint8_t>(picture.sample_index()));
            ++pictures;
        }
        // A loop's next pass starts after a flush.
        decoder.rewind();
    }
    return bytes;
}

TEST(DecoderThreads, GiveTheSamePictures) {
    for (const char* name : {"bench-256.mp4", "bench-256-disc.mp4", "stacked-709-tv.mp4"}) {
        const std::vector<std::uint8_t> file = testing::load_video_fixture(name);
        auto movie = read_movie(file);
        ASSERT_TRUE(movie.ok()) << name;
        const Track& video = movie->tracks.front();
        int one_count = 0, four_count = 0;
        const std::vector<std::uint8_t> one = decode_all(file, video, 1, one_count);
        const std::vector<std::uint8_t> four = decode_all(file, video, 4, four_count);
        EXPECT_EQ(one_count, static_cast<int>(2 * video.samples.size())) << name;
        EXPECT_EQ(one_count, four_count) << name;
        EXPECT_TRUE(one == four) << name;
    }
}

}  // namespace
}  // namespace torva::media
