// The public PngSuite: every valid image decodes at its own size to the
// suite's reference pixels, premultiplied; every broken one is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "media/still/still_decode.h"
#include "../shared_testdata.h"

namespace torva::media {
namespace {

namespace fs = std::filesystem;

const fs::path suite = shared_testdata() / "pngsuite";

using testing::load_file;

// The reference files are one JSON array of straight RGBA numbers.
std::vector<long> read_numbers(const fs::path& path) {
    // Anything that is not a digit counts as a separator, so "[12,0,255]" gives 12, 0 and 255. A
    // minus sign or a decimal point would not be understood; the pixel values need neither.
    const std::vector<std::uint8_t> bytes = load_file(path);
    const std::string text(bytes.begin(), bytes.end());
    std::vector<long> numbers;
    const char* p = text.c_str();
    while (*p) {
        if (*p >= '0' && *p <= '9') {
            char* end = nullptr;
            numbers.push_back(std::strtol(p, &end, 10));
            p = end;
        } else {
            ++p;
        }
    }
    return numbers;
}

// Width and height from the IHDR, which every valid suite image starts with.
bool png_size(const std::vector<std::uint8_t>& png, std::uint32_t& width, std::uint32_t& height) {
    // The signature takes 8 bytes and the chunk's length and type another 8, so the width is at 16
    // and the height at 20. Both are in reach once there are 24 bytes.
    if (png.size() < 24) return false;
    const auto be = [&](std::size_t at) {
        return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 | png[at + 3];
    };
    width = be(16);
    height = be(20);
    return true;
}

// A leading x in the file name marks a broken image. A missing directory gives an empty list,
// which the callers report as a failure.
std::vector<fs::path> suite_images(bool broken) {
    std::vector<fs::path> images;
    if (!fs::is_directory(suite / "png")) return images;
    for (const auto& entry : fs::directory_iterator(suite / "png")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".png" && (name[0] == 'x') == broken) images.push_back(entry.path());
    }
    // directory_iterator has no fixed order; sorting makes failures come in the same order on each
    // run.
    std::sort(images.begin(), images.end());
    return images;
}

TEST(StillPngSuite, ValidImagesMatchTheirReferencePixels) {
    TORVA_REQUIRE_SHARED_TESTDATA(suite / "png");
    const auto images = suite_images(false);
    ASSERT_FALSE(images.empty()) << "no images in " << suite;
    int checked = 0;
    for (const fs::path& image : images) {
        const std::string stem = image.stem().string();
        // The reference reduced to 8 bits is preferred, and the plain one is used where there is
        // none.
        fs::path reference = suite / "json" / (stem + "_to8.json");
        if (!fs::exists(reference)) reference = suite / "json" / (stem + ".json");
        if (!fs::exists(reference)) {
            ADD_FAILURE() << stem << " has no reference pixels";
            continue;
        }
        const auto png = load_file(image);
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE(png_size(png, width, height)) << stem;
        auto expected = read_numbers(reference);
        // Where the suite gives only 16-bit references, 8 bits are the high byte.
        bool sixteen = false;
        for (long v : expected) sixteen |= v > 255;
        if (sixteen) {
            for (long& v : expected) v >>= 8;
        }
        ASSERT_EQ(expected.size(), std::size_t{width} * height * 4) << stem;

        // Asking for the image's own size means no scaling, so pixels can be compared one to one.
        const auto still = decode_still(png, width, height);
        if (!still.ok()) {
            ADD_FAILURE() << stem << ": " << still.error();
            continue;
        }
        int worst = 0;
        for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
            const long a = expected[4 * i + 3];
            const std::uint8_t* got = still->pixels.data() + 4 * i;
            worst = std::max(worst, static_cast<int>(std::labs(got[3] - a)));
            for (int c = 0; c < 3; ++c) {
                // The references are straight RGBA and the decoder's pixels premultiplied, blue
                // first. A red of 200 with alpha 128 becomes 200 * 128 / 255 = 100.39, rounded to
                // 100, and is compared with byte 2 of the pixel, hence the index 2 - c.
                const double premultiplied = static_cast<double>(expected[4 * i + c]) * static_cast<double>(a) / 255.0;
                worst = std::max(worst, static_cast<int>(std::labs(got[2 - c] - std::lround(premultiplied))));
            }
        }
        // A difference of one step is allowed per channel, because two ways of rounding the
        // premultiplied value can differ by that much.
        EXPECT_LE(worst, 1) << stem;
        ++checked;
    }
    // Images that leave the loop body early have already failed; the count confirms that the rest
    // were compared.
    EXPECT_EQ(checked, static_cast<int>(images.size()));
}

TEST(StillPngSuite, BrokenImagesAreRefusedWithAMessage) {
    TORVA_REQUIRE_SHARED_TESTDATA(suite / "png");
    const auto images = suite_images(true);
    ASSERT_FALSE(images.empty()) << "no broken images in " << suite;
    for (const fs::path& image : images) {
        // The 8 by 8 size is arbitrary, since decoding has to fail whatever size is asked for.
        const auto still = decode_still(load_file(image), 8, 8);
        EXPECT_FALSE(still.ok()) << image.filename();
        if (!still.ok()) {
            EXPECT_FALSE(still.error().empty()) << image.filename();
        }
    }
}

}  // namespace
}  // namespace torva::media
