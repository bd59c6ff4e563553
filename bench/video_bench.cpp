// Per-frame cost of a clip's pictures, for the 256x512 stacked benchmark
// clip shown at 200x200 and at 512x512:
//   raw_decode      libdav1d alone, over the same samples
//   decode_compose  what the decoding thread does per frame: decode, then
//                   compose into a reused buffer
//   decode_thread   the thread itself, with a taker that hands every frame
//                   straight back and rewinds at the end
//   compose/scalar, compose/sse2  composition of one decoded picture
//   libyuv          the yardstick: I420AlphaToARGB (premultiplying) then a
//                   bilinear ARGBScale to the same size
#include <benchmark/benchmark.h>

#include <libyuv.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/read_file.h"
#include "media/mp4/mp4_reader.h"
#include "media/video/av1_decoder.h"
#include "media/video/clip_decoder.h"
#include "media/video/composer.h"
#include "media/video/decode_thread.h"

namespace {

using namespace torva::media;

// Measures decoding and composition of one fixture clip at several depths: the decoder alone,
// decoding with composition, the threaded pipeline, and composition of a single picture. The
// benchmarks that decode loop over the clip, rewinding when it runs out, so they can run for any
// number of iterations. The composition ones share one picture that is decoded once, which keeps
// decoding out of their timings. A failed setup or step is reported through SkipWithError.
const std::string clip_path = std::string(TORVA_VIDEO_FIXTURES) + "/bench-256.mp4";

// An unreadable clip gives no bytes, which each benchmark refuses as a movie.
std::vector<std::uint8_t> clip_bytes() {
    auto bytes = torva::read_file_bytes(clip_path);
    return bytes ? std::move(bytes).value() : std::vector<std::uint8_t>{};
}

// Reads the value registered with Arg, so only benchmarks that have one may call it. It serves as
// both width and height.
std::uint32_t side(const benchmark::State& state) { return static_cast<std::uint32_t>(state.range(0)); }

void raw_decode(benchmark::State& state) {
    const auto file = clip_bytes();
    auto movie = read_movie(file);
    if (!movie) {
        state.SkipWithError(movie.error().c_str());
        return;
    }
    const Track& video = movie->tracks.front();
    Av1Decoder decoder;
    // The thread count follows from the machine's processors and the clip's dimensions.
    if (!decoder.open(decoder_thread_count(std::thread::hardware_concurrency(), video.codec.av1()->width, video.codec.av1()->height))) {
        state.SkipWithError("dav1d open failed");
        return;
    }
    for (auto _ : state) {
        DecodedPicture picture;
        auto got = decoder.next_picture(file, video.samples, picture);
        if (!got) {
            state.SkipWithError(got.error().c_str());
            return;
        }
        // No picture without an error means the samples are used up. The rewind lets the next
        // iteration start a new pass.
        if (!*got) {
            decoder.rewind();
            continue;
        }
        benchmark::DoNotOptimize(picture.get().data[0]);
    }
}
// Real time is used because the decoder's worker threads do work that the calling thread's CPU
// time doesn't show.
BENCHMARK(raw_decode)->Unit(benchmark::kMicrosecond)->UseRealTime();

void decode_compose(benchmark::State& state) {
    auto clip = ClipDecoder::open(clip_path, side(state), side(state));
    if (!clip) {
        state.SkipWithError(clip.error().c_str());
        return;
    }
    Frame frame;
    for (auto _ : state) {
        auto time = (*clip)->next_frame(frame);
        if (!time) {
            state.SkipWithError(time.error().c_str());
            return;
        }
        // An empty time marks the end of the clip, not a failure, which was handled above.
        if (!time->has_value()) (*clip)->rewind();
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(decode_compose)->Arg(200)->Arg(512)->Unit(benchmark::kMicrosecond)->UseRealTime();

void decode_thread(benchmark::State& state) {
    auto channel = std::make_shared<DecodeChannel>();
    // The thread and this function share the channel, and all frames and state changes pass
    // through it.
    std::thread thread(run_decoding, LoadRequest{clip_path, side(state), side(state), channel});
    std::uint64_t generation = 0;
    for (auto _ : state) {
        // One benchmark iteration lasts until a frame arrives. Reaching the end of the clip only
        // causes a rewind and another wait, so its cost falls on the frame that follows.
        for (;;) {
            channel->wait_until(
                [](const ChannelState& c) { return !c.queued.empty() || c.ended || c.finished; },
                std::chrono::hours(1));
            DueFrames due = channel->take_due(generation, std::nullopt, false);
            if (due.finished) {
                state.SkipWithError("the clip failed");
                break;
            }
            if (due.frame) {
                // Returns the buffer to the decoding side once the frame has been taken.
                channel->hand_back(std::move(due.frame->frame));
                break;
            }
            // Later calls to take_due must pass the generation that the rewind returned.
            if (due.ended) generation = channel->rewind();
        }
    }
    // The stop has to come before the join, which would otherwise wait for a thread that has not
    // been told to end. It's also why a failure above breaks out instead of returning: destroying
    // a joinable std::thread terminates the program.
    channel->stop();
    thread.join();
}
BENCHMARK(decode_thread)->Arg(200)->Arg(512)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One decoded picture, kept for the composition benchmarks.
struct HeldPicture {
    std::vector<std::uint8_t> file;
    Av1Decoder decoder;
    DecodedPicture picture;
    bool ok = false;

    // Any failure leaves ok false, and the users of held() check it before touching the picture.
    HeldPicture() : file(clip_bytes()) {
        auto movie = read_movie(file);
        if (!movie || !decoder.open(2)) return;
        auto got = decoder.next_picture(file, movie->tracks.front().samples, picture);
        ok = got && *got;
    }
};

HeldPicture& held() {
    // Built on first use and kept until the program exits, so the plane pointers taken from it
    // stay valid throughout each benchmark.
    static HeldPicture picture;
    return picture;
}

void compose(benchmark::State& state, ComposePath path) {
    if (!held().ok) {
        state.SkipWithError("the benchmark clip did not decode");
        return;
    }
    const PicturePlanes planes = planes_of(held().picture.get());
    Composer composer(path);
    Frame frame;
    frame.width = frame.height = side(state);
    for (auto _ : state) {
        if (!composer.compose(planes, frame)) {
            state.SkipWithError("composition failed");
            return;
        }
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK_CAPTURE(compose, scalar, ComposePath::Scalar)->Arg(200)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(compose, sse2, ComposePath::Sse2)->Arg(200)->Arg(512)->Unit(benchmark::kMicrosecond);

void libyuv_reference(benchmark::State& state) {
    if (!held().ok) {
        state.SkipWithError("the benchmark clip did not decode");
        return;
    }
    const Dav1dPicture& p = held().picture.get();
    const int w = p.p.w;
    // The upper half of the picture is colour and the lower half alpha, so the visible image is
    // half as high as the decoded one.
    const int half = p.p.h / 2;
    const auto* y = static_cast<const std::uint8_t*>(p.data[0]);
    const auto* u = static_cast<const std::uint8_t*>(p.data[1]);
    const auto* v = static_cast<const std::uint8_t*>(p.data[2]);
    const int ys = static_cast<int>(p.stride[0]);
    const int cs = static_cast<int>(p.stride[1]);
    // Holds the converted image at the clip's own size before scaling: a 256x512 picture needs 256
    // * 256 * 4 = 262144 bytes.
    std::vector<std::uint8_t> argb(static_cast<std::size_t>(w) * half * 4);
    const int target = static_cast<int>(side(state));
    std::vector<std::uint8_t> scaled(static_cast<std::size_t>(target) * target * 4);
    for (auto _ : state) {
        // The alpha plane is the luma plane from row h - half on, with the same stride. The final
        // 1 asks for premultiplied colour, which has to happen before the scaling so that
        // transparent pixels don't bleed their colour into the edges.
        libyuv::I420AlphaToARGB(y, ys, u, cs, v, cs, y + static_cast<std::ptrdiff_t>(p.p.h - half) * ys, ys, argb.data(),
                                w * 4, w, half, 1);
        libyuv::ARGBScale(argb.data(), w * 4, w, half, scaled.data(), target * 4, target, target,
                          libyuv::kFilterBilinear);
        benchmark::DoNotOptimize(scaled.data());
    }
}
BENCHMARK(libyuv_reference)->Arg(200)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
