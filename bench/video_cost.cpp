// What a clip costs per frame, every case paired with the ones it is
// compared with: the cases of one table run in turns, round after round, so
// that a noisy machine slows all of them alike, and each table prints the
// medians with ratios against its reference row. CPU is the whole process's
// (every thread, libdav1d's workers included), wall time is the caller's.
//
//   torva-video-cost [rounds [clip.mp4...]]
//
// Run it pinned (taskset -c N; several cores for the thread counts). Clips
// given after the rounds get only the thread-count table.
//
// Tables: composition alone (the previous row-at-a-time SSE2 composer, the
// current SSE2 and reference kernels, libyuv as the yardstick); decode and
// compose per frame over whole passes of the clip (raw one-thread libdav1d
// as the floor, the previous path with 4 decoder threads and the previous
// composer, the current path); libdav1d's thread counts.
#include <libyuv.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/read_file.h"
#include "media/mp4/mp4_reader.h"
#include "media/video/av1_decoder.h"
#include "media/video/composer.h"
#include "row_composer.h"

namespace {

using namespace torva::media;
using torva::bench::RowComposer;

double now_ns(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

struct Case {
    std::string name;
    // One measured run; gives how many frames (or compositions) it did.
    std::function<double()> run;
    std::vector<double> wall_us, cpu_us;  // per frame, one entry per round
};

// The median over rounds of a's time over b's in the same round: the pairs
// share whatever the machine was doing then.
double paired_ratio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
    std::sort(r.begin(), r.end());
    return r.empty() ? 0 : r[r.size() / 2];
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Every case once per round, the starting case moving on each round.
void measure(std::vector<Case>& cases, int rounds) {
    for (Case& c : cases) c.run();  // warm caches, buffers and filters
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t j = 0; j < cases.size(); ++j) {
            Case& c = cases[(j + static_cast<std::size_t>(round)) % cases.size()];
            const double wall = now_ns(CLOCK_MONOTONIC), cpu = now_ns(CLOCK_PROCESS_CPUTIME_ID);
            const double frames = c.run();
            c.cpu_us.push_back((now_ns(CLOCK_PROCESS_CPUTIME_ID) - cpu) / 1e3 / frames);
            c.wall_us.push_back((now_ns(CLOCK_MONOTONIC) - wall) / 1e3 / frames);
        }
    }
}

// Medians, with each row's wall and CPU as a multiple of the first row's.
void print(const std::string& title, const std::vector<Case>& cases) {
    std::printf("\n%s\n  %-34s %10s %10s %9s %9s\n", title.c_str(), "case", "wall us", "cpu us", "wall x", "cpu x");
    const double wall0 = median(cases.front().wall_us), cpu0 = median(cases.front().cpu_us);
    for (const Case& c : cases) {
        const double wall = median(c.wall_us), cpu = median(c.cpu_us);
        std::printf("  %-34s %10.1f %10.1f %9.2f %9.2f\n", c.name.c_str(), wall, cpu, wall / wall0, cpu / cpu0);
    }
}

struct Clip {
    std::string name;
    std::vector<std::uint8_t> file;
    Movie movie;
    const Track* video = nullptr;
};

std::unique_ptr<Clip> load_clip(const std::string& path) {
    auto clip = std::make_unique<Clip>();
    const std::string name = path.substr(path.find_last_of('/') + 1);
    clip->name = name;
    auto file = torva::read_file_bytes(path);
    if (!file) {
        std::fprintf(stderr, "%s\n", file.error().c_str());
        return nullptr;
    }
    clip->file = std::move(file).value();
    auto movie = read_movie(clip->file);
    if (!movie) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), movie.error().c_str());
        return nullptr;
    }
    clip->movie = std::move(*movie);
    for (const Track& t : clip->movie.tracks) {
        if (t.kind == TrackKind::Video && !clip->video) clip->video = &t;
    }
    if (!clip->video) return nullptr;
    return clip;
}

// A decoder that loops over its clip as a character's idle loop does: each
// pass ends in the end of the stream, a flush and a start from sample 0.
struct Looping {
    const Clip& clip;
    Av1Decoder decoder;
    explicit Looping(const Clip& c, int threads) : clip(c) {
        if (!decoder.open(threads)) std::fprintf(stderr, "dav1d open failed\n");
    }
    // Calls `use` with every picture of one pass; gives the pass's frames.
    template <typename Use>
    double pass(Use&& use) {
        double frames = 0;
        for (;;) {
            DecodedPicture picture;
            auto got = decoder.next_picture(clip.file, clip.video->samples, picture);
            if (!got || !*got) break;
            use(picture);
            ++frames;
        }
        decoder.rewind();
        return frames;
    }
};

// The previous rule: the logical processors, at most 4.
int previous_thread_count() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 2 : static_cast<int>(std::min(n, 4u));
}

int current_thread_count(const Clip& clip) {
    const auto* av1 = clip.video->codec.av1();
    return decoder_thread_count(std::thread::hardware_concurrency(), av1->width, av1->height);
}

// One decoded picture of the clip (its middle one), kept for composition.
struct HeldPicture {
    Looping looping;
    DecodedPicture picture;
    explicit HeldPicture(const Clip& clip) : looping(clip, 1) {
        const std::size_t middle = clip.video->samples.size() / 2;
        for (std::size_t i = 0; i <= middle; ++i) {
            dav1d_picture_unref(&picture.get());
            auto got = looping.decoder.next_picture(clip.file, clip.video->samples, picture);
            if (!got || !*got) break;
        }
    }
};

void composition_table(const Clip& clip, std::uint32_t side, int rounds) {
    HeldPicture held(clip);
    const PicturePlanes planes = planes_of(held.picture.get());
    static constexpr int repeat = 20;
    auto frame = [side] {
        auto f = std::make_shared<Frame>();
        f->width = f->height = side;
        return f;
    };
    auto old_composer = std::make_shared<RowComposer>();
    auto sse2 = std::make_shared<Composer>(ComposePath::Sse2);
    auto scalar = std::make_shared<Composer>(ComposePath::Scalar);
    auto f1 = frame(), f2 = frame(), f3 = frame();
    const Dav1dPicture& p = held.picture.get();
    const int w = p.p.w, half = p.p.h / 2;
    auto argb = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(w) * half * 4);
    auto scaled = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(side) * side * 4);
    std::vector<Case> cases = {
        {"previous SSE2 (row at a time)", [=] { for (int i = 0; i < repeat; ++i) old_composer->compose(planes, *f1); return static_cast<double>(repeat); }, {}, {}},
        {"SSE2", [=] { for (int i = 0; i < repeat; ++i) (void)sse2->compose(planes, *f2); return static_cast<double>(repeat); }, {}, {}},
        {"reference (scalar)", [=] { for (int i = 0; i < repeat / 4; ++i) (void)scalar->compose(planes, *f3); return static_cast<double>(repeat / 4); }, {}, {}},
        {"libyuv I420AlphaToARGB + ARGBScale", [=] {
             const auto* y = static_cast<const std::uint8_t*>(p.data[0]);
             const auto* u = static_cast<const std::uint8_t*>(p.data[1]);
             const auto* v = static_cast<const std::uint8_t*>(p.data[2]);
             const int ys = static_cast<int>(p.stride[0]), cs = static_cast<int>(p.stride[1]);
             const int t = static_cast<int>(side);
             for (int i = 0; i < repeat; ++i) {
                 libyuv::I420AlphaToARGB(y, ys, u, cs, v, cs, y + static_cast<std::ptrdiff_t>(p.p.h - half) * ys, ys,
                                         argb->data(), w * 4, w, half, 1);
                 libyuv::ARGBScale(argb->data(), w * 4, w, half, scaled->data(), t * 4, t, t, libyuv::kFilterBilinear);
             }
             return static_cast<double>(repeat);
         }, {}, {}},
    };
    measure(cases, rounds);
    char title[160];
    std::snprintf(title, sizeof title, "composition of one picture, %s at %ux%u (clear blocks %.0f %%, skipped: %s)",
                  clip.name.c_str(), side, side, 100 * sse2->clear_share(), sse2->skipped_clear() ? "yes" : "no");
    print(title, cases);
    std::printf("  speed-up of SSE2 over the previous SSE2: %.2f x (paired by round: %.2f x)\n",
                median(cases[0].cpu_us) / median(cases[1].cpu_us), paired_ratio(cases[0].cpu_us, cases[1].cpu_us));
    // The same bytes on both current paths.
    std::printf("  SSE2 and reference frames identical: %s\n", f2->pixels == f3->pixels ? "yes" : "NO");
}

void decode_table(const Clip& clip, std::uint32_t side, int rounds) {
    auto raw = std::make_shared<Looping>(clip, 1);
    auto previous = std::make_shared<Looping>(clip, previous_thread_count());
    auto current = std::make_shared<Looping>(clip, current_thread_count(clip));
    auto old_composer = std::make_shared<RowComposer>();
    auto composer = std::make_shared<Composer>();
    auto f1 = std::make_shared<Frame>(), f2 = std::make_shared<Frame>();
    f1->width = f1->height = f2->width = f2->height = side;
    std::vector<Case> cases = {
        {"raw libdav1d, 1 thread", [=] { return raw->pass([](DecodedPicture&) {}); }, {}, {}},
        {"previous: " + std::to_string(previous_thread_count()) + " threads, previous SSE2",
         [=] { return previous->pass([&](DecodedPicture& p) { old_composer->compose(planes_of(p.get()), *f1); }); }, {}, {}},
        {"current: " + std::to_string(current_thread_count(clip)) + " thread(s), SSE2",
         [=] { return current->pass([&](DecodedPicture& p) { (void)composer->compose(planes_of(p.get()), *f2); }); }, {}, {}},
    };
    measure(cases, rounds);
    print("decode and compose per frame over whole passes, " + clip.name + " at " + std::to_string(side) + "x" + std::to_string(side),
          cases);
    std::printf("  current against previous: CPU %.2f x, wall %.2f x (paired by round: CPU %.2f x, wall %.2f x)\n",
                median(cases[2].cpu_us) / median(cases[1].cpu_us), median(cases[2].wall_us) / median(cases[1].wall_us),
                paired_ratio(cases[2].cpu_us, cases[1].cpu_us), paired_ratio(cases[2].wall_us, cases[1].wall_us));
}

void thread_table(const Clip& clip, int rounds) {
    std::vector<Case> cases;
    // The first picture of a pass (after the rewind) alone, then the rest.
    std::vector<std::shared_ptr<std::vector<double>>> first_us;
    for (int threads = 1; threads <= 4; ++threads) {
        auto looping = std::make_shared<Looping>(clip, threads);
        auto first = std::make_shared<std::vector<double>>();
        first_us.push_back(first);
        cases.push_back({std::to_string(threads) + " thread(s)", [=] {
                             const double start = now_ns(CLOCK_MONOTONIC);
                             bool seen = false;
                             return looping->pass([&](DecodedPicture&) {
                                 if (!seen) first->push_back((now_ns(CLOCK_MONOTONIC) - start) / 1e3);
                                 seen = true;
                             });
                         }, {}, {}});
    }
    measure(cases, rounds);
    print("libdav1d alone per frame by thread count, " + clip.name, cases);
    for (std::size_t i = 0; i < first_us.size(); ++i) {
        std::printf("  %zu thread(s): first picture of a pass %.0f us\n", i + 1, median(*first_us[i]));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const std::string fixtures = std::string(TORVA_VIDEO_FIXTURES) + "/";
    const std::vector<std::string> names = {fixtures + "bench-256.mp4", fixtures + "bench-256-disc.mp4"};
    std::printf("torva-video-cost: %d rounds, medians; %u logical processors\n", rounds, std::thread::hardware_concurrency());
    if (argc > 2) {
        for (int i = 2; i < argc; ++i) {
            auto clip = load_clip(argv[i]);
            if (!clip) return 1;
            thread_table(*clip, rounds);
        }
        return 0;
    }
    // TORVA_COST_TABLES=composition (or decoding) runs only those tables.
    const char* only = std::getenv("TORVA_COST_TABLES");
    const bool composition = !only || std::string(only) == "composition";
    const bool decoding = !only || std::string(only) == "decoding";
    for (const std::string& name : composition ? names : std::vector<std::string>{}) {
        auto clip = load_clip(name);
        if (!clip) return 1;
        for (std::uint32_t side : {200u, 400u, 512u}) composition_table(*clip, side, rounds);
    }
    for (const std::string& name : decoding ? names : std::vector<std::string>{}) {
        auto clip = load_clip(name);
        if (!clip) return 1;
        for (std::uint32_t side : {200u, 400u, 512u}) decode_table(*clip, side, rounds);
        thread_table(*clip, rounds);
    }
    return 0;
}
