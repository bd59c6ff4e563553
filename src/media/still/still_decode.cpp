/*
 * Decodes a PNG from memory and scales it to an exact drawing size as premultiplied BGRA.
 * decode_still checks the sizes, lets libspng expand the picture to 8-bit RGBA within a memory
 * limit, and reads on to the last chunk before the pixels are used. working_image then converts
 * them to premultiplied floats, and scale filters down the columns first and across each line
 * second. Values stay in floating point until the final store, so each channel is rounded once.
 */
#include "media/still/still_decode.h"

#include <spng.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "media/video/resample_filter.h"

namespace torva::media {

namespace {

// What the decoder may hold for chunks, and the largest decoded image.
constexpr std::size_t memory_limit = 0x4000000;

// Lets Context free the libspng state on each early return of decode_still.
struct ContextFree {
    void operator()(spng_ctx* ctx) const noexcept { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

Failure<std::string> library_failure(const char* prefix, int code) {
    return fail(std::string(prefix) + spng_strerror(code));
}

// The header's own width and height fields: the library refuses a zero size
// as a broken header, but such a file is an empty picture, not a non-PNG.
bool header_says_empty(Bytes file) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A PNG starts with 8 signature bytes and a 4-byte chunk length, then has the chunk type at
    // 12, the width at 16 and the height at 20. The 24-byte minimum covers the last of these
    // reads.
    if (file.size() < 24 || !std::equal(signature, signature + 8, file.begin())) return false;
    if (load_u32(file.data() + 12) != box_type("IHDR")) return false;
    return load_u32(file.data() + 16) == 0 || load_u32(file.data() + 20) == 0;
}

// Rows of R·a, G·a, B·a, A on the 0..255 scale.
std::vector<float> working_image(const std::vector<std::uint8_t>& rgba, std::size_t pixels) {
    std::vector<float> image(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        // Filtering colour weighted by opacity keeps the hidden colour of transparent pixels from
        // bleeding into their neighbours. Red 200 at alpha 128 becomes 200 * 128 / 255, about
        // 100.4, and the fraction is kept.
        const float alpha = rgba[4 * i + 3];
        const float a = alpha / 255.0f;
        image[4 * i + 0] = rgba[4 * i + 0] * a;
        image[4 * i + 1] = rgba[4 * i + 1] * a;
        image[4 * i + 2] = rgba[4 * i + 2] * a;
        image[4 * i + 3] = alpha;
    }
    return image;
}

// The cast truncates, so adding a half first rounds to nearest: 100.4 becomes 100.9 and is stored
// as 100. The clamp keeps the cast in range: -3 gives 0 and 260 gives 255.
std::uint8_t stored(float value) {
    return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

Frame scale(const std::vector<float>& image, std::uint32_t source_width, std::uint32_t source_height,
            std::uint32_t width, std::uint32_t height) {
    const ResampleFilter across = make_resample_filter(source_width, width);
    const ResampleFilter down = make_resample_filter(source_height, height);
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    // One mixed line at source width. The vertical pass runs first, so this line is buffered
    // rather than a whole intermediate image.
    std::vector<float> row(static_cast<std::size_t>(source_width) * 4);
    const std::size_t source_row = static_cast<std::size_t>(source_width) * 4;
    for (std::uint32_t y = 0; y < height; ++y) {
        // The loop below adds into the row, so the sums of the previous line have to be cleared.
        std::fill(row.begin(), row.end(), 0.0f);
        for (std::uint32_t k = 0; k < down.taps; ++k) {
            const float w = down.weights[static_cast<std::size_t>(y) * down.taps + k];
            if (w == 0.0f) continue;
            const float* in = image.data() + down.indices[static_cast<std::size_t>(y) * down.taps + k] * source_row;
            for (std::size_t i = 0; i < source_row; ++i) row[i] += w * in[i];
        }
        std::uint8_t* out = frame.pixels.data() + static_cast<std::size_t>(y) * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            float pixel[4] = {0, 0, 0, 0};
            for (std::uint32_t k = 0; k < across.taps; ++k) {
                const float w = across.weights[static_cast<std::size_t>(x) * across.taps + k];
                if (w == 0.0f) continue;
                const float* in = row.data() + static_cast<std::size_t>(across.indices[static_cast<std::size_t>(x) * across.taps + k]) * 4;
                for (int c = 0; c < 4; ++c) pixel[c] += w * in[c];
            }
            // Colour never exceeds opacity, as premultiplied pixels must.
            const float alpha = std::clamp(pixel[3], 0.0f, 255.0f);
            // A colour of 130 at alpha 128 is cut to 128. Both values go through the same
            // rounding, so colour stays within opacity in the stored bytes too.
            const auto colour = [&](float c) { return stored(std::min(std::max(c, 0.0f), alpha)); };
            // The working image is in R, G, B order and the frame in B, G, R, hence the swapped
            // indices.
            out[4 * x + 0] = colour(pixel[2]);
            out[4 * x + 1] = colour(pixel[1]);
            out[4 * x + 2] = colour(pixel[0]);
            out[4 * x + 3] = stored(alpha);
        }
    }
    return frame;
}

}  // namespace

Result<Frame> decode_still(Bytes file, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return fail("cannot draw at " + std::to_string(width) + "x" + std::to_string(height));
    Context ctx(spng_ctx_new(0));
    if (!ctx) return fail("not a PNG: out of memory");
    // Set before any data is read, so that chunk parsing is already held to the limit.
    spng_set_chunk_limits(ctx.get(), memory_limit, memory_limit);
    int rc = spng_set_png_buffer(ctx.get(), file.data(), file.size());
    if (rc != 0) return library_failure("not a PNG: ", rc);

    spng_ihdr header{};
    rc = spng_get_ihdr(ctx.get(), &header);
    if (rc != 0) {
        if (header_says_empty(file)) return fail("the PNG is empty");
        return library_failure("not a PNG: ", rc);
    }
    if (header.width == 0 || header.height == 0) return fail("the PNG is empty");

    // Every colour type comes out as 8-bit RGBA: palettes and low bit depths
    // expanded, transparency chunks applied, 16-bit samples cut to 8 bits.
    std::size_t size = 0;
    rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
    if (rc == SPNG_EOVERFLOW) return fail("the PNG is too large");
    if (rc != 0) return library_failure("the PNG could not be decoded: ", rc);
    // Checked before the buffer is allocated. The limit is 67108864 bytes, so 4096 x 4096 pixels
    // at 4 bytes each just fit and one more row does not.
    if (size > memory_limit) return fail("the PNG is too large");

    std::vector<std::uint8_t> rgba(size);
    rc = spng_decode_image(ctx.get(), rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (rc != 0) return library_failure("the PNG could not be decoded: ", rc);
    // The image's last chunk is checked only when the decoder reads on to
    // the end; a damaged one means damaged pixels.
    rc = spng_decode_chunks(ctx.get());
    if (rc != 0) return library_failure("the PNG could not be decoded: ", rc);
    // The decoder's memory goes back before the float image is built, which takes four times the
    // bytes of the RGBA one.
    ctx.reset();

    const std::size_t pixels = static_cast<std::size_t>(header.width) * header.height;
    const std::vector<float> image = working_image(rgba, pixels);
    rgba = {};
    return scale(image, header.width, header.height, width, height);
}

}  // namespace torva::media
