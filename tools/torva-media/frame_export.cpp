/*
 * Turns video clips and still pictures into PNG files. export_frames opens a decoder at the wanted
 * size, writes each frame as a numbered PNG and finishes with frames.json, which ties the files to
 * their times; export_still does the same for one picture, without the JSON. Both use frame_png to
 * undo the alpha premultiplication and encode, and write_bytes to store the result. The first
 * failing step ends the export, and PNGs already written stay in the folder.
 */
#include "frame_export.h"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "media/still/still_decode.h"
#include "core/read_file.h"
#include "core/try.h"
#include "media/video/clip_decoder.h"

namespace torva::media {

namespace {

// Lets unique_ptr free the encoder on every early return.
struct ContextFree {
    void operator()(spng_ctx* ctx) const noexcept { spng_ctx_free(ctx); }
};

Status<> write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Binary mode matters on Windows, where text mode would change line feed bytes and spoil the
    // PNG. An existing file is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot write " + path.string() + ": " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, because buffered bytes may only fail to reach the disk at this
    // point.
    out.close();
    if (!out) return fail("cannot write " + path.string());
    return done();
}

bool parse_side(const std::string& text, std::uint32_t& side) {
    // Nine digits are at most 999999999, which fits in 32 bits, so the sum below cannot overflow.
    // Zero passes.
    if (text.empty() || text.size() > 9) return false;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    side = value;
    return true;
}

}  // namespace

// Splits at the first x: "640x360" gives 640 and 360, while "640x360x2" fails on the second x. The
// width may already be set when the height is refused, so size counts only when this returns true.
bool parse_draw_size(const std::string& text, DrawSize& size) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return parse_side(text.substr(0, x), size.width) && parse_side(text.substr(x + 1), size.height);
}

Result<std::vector<std::uint8_t>> frame_png(const Frame& frame) {
    // Premultiplied BGRA back to straight RGBA, as PNG holds it.
    std::vector<std::uint8_t> rgba(frame.pixels.size());
    for (std::size_t i = 0; i + 3 < frame.pixels.size(); i += 4) {
        const unsigned a = frame.pixels[i + 3];
        // Divides by the alpha with rounding: a stored 64 at alpha 128 gives (16320 + 64) / 128 =
        // 128. Alpha 0 has no colour to recover and would divide by zero. A colour larger than its
        // alpha would pass 255 and is capped.
        const auto straight = [a](unsigned c) -> std::uint8_t {
            if (a == 0) return 0;
            const unsigned v = (c * 255 + a / 2) / a;
            return static_cast<std::uint8_t>(v > 255 ? 255 : v);
        };
        // Red and blue change places here, since the frame holds blue first.
        rgba[i + 0] = straight(frame.pixels[i + 2]);
        rgba[i + 1] = straight(frame.pixels[i + 1]);
        rgba[i + 2] = straight(frame.pixels[i + 0]);
        rgba[i + 3] = static_cast<std::uint8_t>(a);
    }
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return fail("cannot encode a PNG: out of memory");
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = frame.width;
    header.height = frame.height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    int rc = spng_set_ihdr(ctx.get(), &header);
    // Runs only if the header was accepted, so rc keeps the first error. The pixels are already in
    // the layout that the header describes.
    if (rc == 0) rc = spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (rc != 0) return fail(std::string("cannot encode a PNG: ") + spng_strerror(rc));
    std::size_t length = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &rc);
    if (!buffer) return fail(std::string("cannot encode a PNG: ") + spng_strerror(rc));
    // The buffer belongs to the caller once fetched, so it is copied and then released with free.
    std::vector<std::uint8_t> png(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    std::free(buffer);
    return png;
}

// files and times run side by side, so times needs an entry for each file. The names go in without
// escaping, which suits the plain names made by export_frames.
std::string frames_json(const ClipFacts& facts, DrawSize size, const std::vector<std::string>& files,
                        const std::vector<std::uint64_t>& times) {
    std::string out = "{\"width\": " + std::to_string(size.width) + ", \"height\": " + std::to_string(size.height) +
                      ", \"clip_width\": " + std::to_string(facts.width) +
                      ", \"clip_height\": " + std::to_string(facts.height) +
                      ", \"duration_ms\": " + std::to_string(facts.duration_ms) +
                      ", \"frame_count\": " + std::to_string(facts.frame_count) +
                      ", \"has_sound\": " + (facts.has_sound ? "true" : "false") + ", \"frame_times_ms\": [";
    for (std::size_t i = 0; i < facts.frame_times_ms.size(); ++i) {
        out += (i ? ", " : "") + std::to_string(facts.frame_times_ms[i]);
    }
    out += "], \"frames\": [";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out += std::string(i ? ", " : "") + "{\"file\": \"" + files[i] + "\", \"time_ms\": " + std::to_string(times[i]) + "}";
    }
    return out + "]}";
}

Status<> export_frames(const std::filesystem::path& clip, DrawSize size, const std::filesystem::path& folder) {
    // Opened before the folder is made, so a clip that cannot be opened leaves no new folder
    // behind.
    TORVA_TRY(auto decoder, ClipDecoder::open(clip, size.width, size.height));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail("cannot make " + folder.string() + ": " + error.message());
    std::vector<std::string> files;
    std::vector<std::uint64_t> times;
    Frame frame;
    for (;;) {
        TORVA_TRY(const auto time, decoder->next_frame(frame));
        // No time means the clip has no more frames, which is the normal way out of the loop.
        if (!time) break;
        char name[32];
        // Numbers start at 0 and have at least four digits: frame-0000.png, and later
        // frame-10000.png. Even a 20-digit number needs only 31 bytes with the ending zero.
        std::snprintf(name, sizeof name, "frame-%04zu.png", files.size());
        TORVA_TRY(const auto png, frame_png(frame));
        TORVA_CHECK(write_bytes(folder / name, png));
        // Added only after the PNG is written, so frames.json lists no file that failed.
        files.emplace_back(name);
        times.push_back(*time);
    }
    const std::string json = frames_json(decoder->facts(), size, files, times) + "\n";
    return write_bytes(folder / "frames.json", std::vector<std::uint8_t>(json.begin(), json.end()));
}

Status<> export_still(const std::filesystem::path& still, DrawSize size, const std::filesystem::path& out) {
    TORVA_TRY(const auto bytes, read_file_bytes(still));
    TORVA_TRY(const Frame frame, decode_still(bytes, size.width, size.height));
    TORVA_TRY(const auto png, frame_png(frame));
    return write_bytes(out, png);
}

}  // namespace torva::media
