// torva-play: the real player without a window. It plays a delivery with the
// real decoding threads, loader, store and mixer, and reports every notice,
// so that makers see what their character will do and checks can run the
// whole player on Linux.
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <map>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../torva-engine/script.h"
#include "contact_sheet.h"
#include "content/kept.h"
#include "core/json.h"
#include "core/read_file.h"
#include "core/text.h"
#include "delivery_paths.h"
#include "frame_export.h"
#include "notice_line.h"
#include "paced_stream.h"
#include "player/player.h"
#include "player/settle.h"
#include "raw_decode.h"

namespace {

namespace fs = std::filesystem;
using namespace torva;

constexpr int exit_refused = 1;
constexpr int exit_usage = 2;
constexpr double step_seconds = 1.0 / 60.0;

const char* const usage =
    "usage: torva-play DELIVERY.json --size N [--seconds S] [--inputs SCRIPT.jsonl] [--store DIR]\n"
    "                  [--frames DIR] [--sheet FILE.png] [--realtime] [--no-replay]\n";

// Run keeps a reference to this, so it has to outlive the run.
struct Options {
    std::string delivery;
    std::uint32_t size = 0;
    double seconds = 10.0;
    std::string inputs;
    std::string store;
    std::string frames;
    std::string sheet;
    bool realtime = false;
    bool replay = true;  // loop passes after the first are replayed from the cache
};

int fail_usage(const std::string& message) {
    std::cerr << "torva-play: " << message << '\n' << usage;
    return exit_usage;
}

bool write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Accepts the text only if strtod consumes all of it: 1e3 is 1000, while 10s, an empty string, inf
// and nan are refused.
std::optional<double> number(const char* text) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Usage problems as a message; empty when the arguments are good.
std::string read_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that is last on the line has no value, matches none of the value branches and
        // ends up reported as an unexpected argument.
        const bool has_value = i + 1 < argc;
        if (arg == "--size" && has_value) {
            const auto v = number(argv[++i]);
            // The range check comes before the cast below, because converting a double that does
            // not fit an unsigned integer is undefined. A value such as 1.5 fails the floor
            // comparison.
            if (!v || *v < 1 || *v > 16384 || std::floor(*v) != *v) return "--size needs a whole number from 1 to 16384";
            options.size = static_cast<std::uint32_t>(*v);
        } else if (arg == "--seconds" && has_value) {
            const auto v = number(argv[++i]);
            if (!v || *v < 0 || *v > 86400) return "--seconds needs a number from 0 to 86400";
            options.seconds = *v;
        } else if (arg == "--inputs" && has_value) {
            options.inputs = argv[++i];
        } else if (arg == "--store" && has_value) {
            options.store = argv[++i];
        } else if (arg == "--frames" && has_value) {
            options.frames = argv[++i];
        } else if (arg == "--sheet" && has_value) {
            options.sheet = argv[++i];
        } else if (arg == "--realtime") {
            options.realtime = true;
        } else if (arg == "--no-replay") {
            options.replay = false;
        } else if (!arg.empty() && arg[0] != '-' && options.delivery.empty()) {
            options.delivery = arg;
        } else {
            return "unexpected argument " + arg;
        }
    }
    if (options.delivery.empty()) return "a delivery is needed";
    if (options.size == 0) return "--size N is needed";
    return {};
}

// The random name keeps runs at the same time from sharing a store. The caller has to remove the
// folder.
fs::path temporary_store() {
    std::random_device random;
    fs::path path = fs::temp_directory_path() / ("torva-play-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path);
    return path;
}

// User plus system time of the whole process, so work on decoding and loader threads counts as
// well as this one. Differences between two calls are what the callers use.
double cpu_seconds() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(self.ru_utime) + seconds(self.ru_stime);
}

// A high-water mark since the process began; it never falls when memory is given back.
double peak_rss_mb() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return static_cast<double>(self.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Resident memory now, from /proc.
double current_rss_mb() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Owns one playback and its time. The time in now_ drives everything: the player reads it through
// its clock, the audio stream is advanced to it, and inputs are due by it. The lambdas in the
// constructor capture this, so a Run must stay where it was built. The calls go in the order load
// the delivery on player(), play, then write_sheet and summary, which read what play collected.
class Run {
public:
    Run(const Options& options, std::shared_ptr<content::Loader> loader, std::shared_ptr<const content::Kept> kept)
        : options_(options), loader_(std::move(loader)), kept_(std::move(kept)) {
        audio_ = std::make_shared<media::AudioOutput>(
            [this](media::OutputStream::DataCallback callback) -> Result<std::unique_ptr<media::OutputStream>> {
                auto stream = std::make_unique<tool::PacedStream>(std::move(callback));
                // Keeps a plain pointer for play to advance, taken before ownership moves to the
                // caller. It is valid only while that owner keeps the stream, and play uses it
                // without a null check, so this function must have run by then.
                stream_ = stream.get();
                return std::unique_ptr<media::OutputStream>(std::move(stream));
            });
        player::PlayerSetup setup;
        setup.width = setup.height = options.size;
        setup.clock = [this] { return now_; };
        setup.loader = loader_;
        setup.audio = audio_;
        if (!options.replay) setup.replay = nullptr;
        player_ = std::make_unique<player::Player>(std::move(setup));
        wall_start_ = std::chrono::steady_clock::now();
        // Taken last, so building the player is left out of the playback figure.
        cpu_at_start_ = cpu_seconds();
    }

    ~Run() {
        player_.reset();  // its slots before the audio output they play through
    }

    player::Player& player() { return *player_; }

    // Each pass moves time forward, then brings the audio up to that time, polls the player, sends
    // the inputs that are due, ticks and reports. Inputs go before the tick so that it already
    // sees them. They must be sorted by time, because the inner loop stops at the first one not
    // yet due.
    int play(const std::vector<engine::tool::ScriptLine>& inputs) {
        std::size_t next_input = 0;
        for (;;) {
            if (options_.realtime) {
                wait_realtime();
            } else {
                // Without realtime the clock waits for the work: decoding and loads needed for the
                // next step are given up to 60 seconds before time moves by 1/60 s. A timeout is
                // only reported, and the run goes on.
                if (!player::wait_until_settled(*player_, *loader_, now_ + step_seconds, std::chrono::seconds(60)))
                    std::cerr << "torva-play: a decoding thread or a load took more than a minute\n";
                now_ += step_seconds;
            }
            // The tolerance absorbs rounding from adding 1/60 repeatedly, so the step meant to
            // land on the end is still played: 600 steps for 10 seconds. With 0 seconds the loop
            // ends before its first tick.
            if (now_ > options_.seconds + 1e-9) break;
            // Taken once, at the first step in the second half, as the starting point of the
            // steady figure in summary.
            if (!half_way_ && now_ >= options_.seconds / 2) half_way_ = HalfWay{now_, cpu_seconds()};
            // Seconds to whole nanoseconds.
            stream_->advance_to(static_cast<std::uint64_t>(now_ * 1e9));
            player_->poll();
            while (next_input < inputs.size() && inputs[next_input].at <= player_->now_ms())
                player_->send(inputs[next_input++].command);
            player_->tick();
            report();
        }
        player_->close();
        return 0;
    }

    void write_sheet() {
        if (options_.sheet.empty()) return;
        const media::Frame sheet = tool::contact_sheet(sheet_);
        // No entries were collected, so contact_sheet returned an empty frame and there is nothing
        // to encode.
        if (sheet.pixels.empty()) {
            std::cerr << "torva-play: no clip showed, so there is no sheet\n";
            return;
        }
        auto png = media::frame_png(sheet);
        if (!png || !write_bytes(options_.sheet, *png)) std::cerr << "torva-play: cannot write " << options_.sheet << '\n';
    }

    void summary() {
        std::uint64_t dropped = 0;
        for (std::size_t i = 0; i < 2; ++i) dropped += player_->slot(i).frames_dropped();
        // Playback only: what start-up cost (loading libraries, reading the
        // delivery) is no part of playing.
        const double cpu = cpu_seconds() - cpu_at_start_;
        std::string reference;
        if (options_.realtime) {
            const double cpu_now = cpu_seconds();
            // The steady state: the second half, well after the first pass
            // of a loop, as a share of one core.
            const double played = now_ > options_.seconds ? options_.seconds : now_;
            const double steady =
                half_way_ && played > half_way_->at ? (cpu_now - half_way_->cpu) / (played - half_way_->at) : 0.0;

            // The same frames decoded by libdav1d alone, after the run, in this process.
            double raw = 0.0;
            for (const auto& [path, frames] : decoded_) {
                auto spent = tool::raw_decode_cpu_seconds(path, frames);
                // A file that cannot be measured adds nothing, and a total of 0 makes the ratio
                // print as 0 instead of dividing by it.
                if (spent) raw += *spent;
            }
            reference = ", \"replay\": " + std::string(options_.replay ? "true" : "false") +
                        ", \"steady_cpu_percent\": " + json::format_double(std::round(steady * 100000) / 1000) +
                        ", \"raw_decode_cpu_seconds\": " + json::format_double(std::round(raw * 1000) / 1000) +
                        ", \"cpu_ratio\": " + json::format_double(raw > 0 ? std::round(cpu / raw * 100) / 100 : 0.0) +
                        ", \"rss_before_mb\": " + json::format_double(std::round(rss_before_mb_ * 10) / 10);
        }
        std::cerr << "{\"seconds\": " << json::format_double(now_ > options_.seconds ? options_.seconds : now_)
                  << ", \"frames_shown\": " << frames_shown_ << ", \"frames_dropped\": " << dropped
                  << ", \"cpu_seconds\": " << json::format_double(std::round(cpu * 1000) / 1000)
                  << ", \"peak_rss_mb\": " << json::format_double(std::round(peak_rss_mb() * 10) / 10) << reference
                  << "}\n";
    }

private:
    // Sleeps until the next step or the player's own wake time, whichever is sooner. At 2.000 s a
    // wake at 2.005 shortens the usual 16.7 ms wait to 5 ms, and a wake already past is raised to
    // now_, which means no sleep.
    void wait_realtime() {
        const auto wall = [this] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start_).count();
        };
        double target = now_ + step_seconds;
        if (const auto wake = player_->next_wake()) target = std::min(target, std::max(*wake, now_));
        const double ahead = target - wall();
        if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
        // Time is read from the wall clock, not set to the target, so late wake-ups do not add up.
        now_ = wall();
    }

    void report() {
        const std::uint64_t ms = player_->now_ms();
        bool clip_started = false;
        for (const player::Notice& notice : player_->take_notices()) {
            std::cout << tool::notice_line(ms, notice) << '\n';
            // If several clips start in one tick, the last one names the sheet entry.
            if (const auto* clip = std::get_if<player::Clip>(&notice)) {
                clip_started = true;
                last_clip_ = clip->clip;
            }
        }
        // Flushed on every tick so that a program reading through a pipe gets the notices as they
        // happen.
        std::cout.flush();
        const media::Frame* frame = player_->current_frame();
        // The serial tells a new frame from one still on show, so a frame held over many ticks is
        // counted and written once. A change that leaves no frame is not counted.
        const bool new_frame = player_->frame_serial() != serial_ && frame;
        serial_ = player_->frame_serial();
        if (new_frame) {
            ++frames_shown_;
            if (!options_.frames.empty()) write_frame(ms, *frame);
        }
        // The entry stores its own copy of the frame, since the player moves on to other frames
        // before the sheet is drawn.
        if (clip_started && frame && !options_.sheet.empty()) sheet_.push_back(tool::SheetEntry{ms, last_clip_, *frame});
        count_decoded();
    }

    // Every frame a slot took from its thread was decoded once: counted per
    // clip file, for the raw decode to measure against.
    void count_decoded() {
        for (std::size_t i = 0; i < 2; ++i) {
            const player::Slot& slot = player_->slot(i);
            const std::uint64_t taken = slot.frame_serial() + slot.frames_dropped();
            // Adds only the growth since the last call: 12 taken now against 9 before adds 3 to
            // that file. The comparison keeps the unsigned subtraction from wrapping if a slot's
            // total is ever lower than before.
            if (slot.path() && taken > taken_[i]) decoded_[slot.path()->string()] += taken - taken_[i];
            taken_[i] = taken;
        }
    }

    // Names files by time, padded to eight digits so that they sort in order. A taken name gets a
    // suffix instead of being overwritten: 00001500.png, then 00001500-1.png. This also holds for
    // files left by an earlier run.
    void write_frame(std::uint64_t ms, const media::Frame& frame) {
        char name[40];
        std::snprintf(name, sizeof name, "%08llu", static_cast<unsigned long long>(ms));
        std::string file = std::string(name) + ".png";
        for (int n = 1; fs::exists(fs::path(options_.frames) / file); ++n) file = std::string(name) + "-" + std::to_string(n) + ".png";
        auto png = media::frame_png(frame);
        if (!png || !write_bytes(fs::path(options_.frames) / file, *png))
            std::cerr << "torva-play: cannot write " << file << '\n';
    }

    const Options& options_;
    std::shared_ptr<content::Loader> loader_;
    // Not read by Run; it shares ownership, so the store object lives at least as long as the run.
    std::shared_ptr<const content::Kept> kept_;
    tool::PacedStream* stream_ = nullptr;
    std::shared_ptr<media::AudioOutput> audio_;
    std::unique_ptr<player::Player> player_;
    double now_ = 0.0;
    std::chrono::steady_clock::time_point wall_start_;
    std::uint64_t serial_ = 0;
    std::uint64_t frames_shown_ = 0;
    std::string last_clip_;
    std::vector<tool::SheetEntry> sheet_;
    std::array<std::uint64_t, 2> taken_{0, 0};
    std::map<std::string, std::uint64_t> decoded_;
    // Initialised before the constructor body, so it shows memory before the audio output and
    // player exist.
    double rss_before_mb_ = current_rss_mb();
    double cpu_at_start_ = 0.0;
    struct HalfWay {
        double at = 0.0;
        double cpu = 0.0;
    };
    std::optional<HalfWay> half_way_;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::string problem = read_options(argc, argv, options); !problem.empty()) return fail_usage(problem);

    auto delivery_text = read_file_text(path_from_utf8(options.delivery));
    if (!delivery_text) return fail_usage(delivery_text.error());
    // Made absolute first because the parent of a bare file name is empty, and references would
    // then stay relative.
    std::string text = tool::resolve_relative_media(*delivery_text, fs::absolute(path_from_utf8(options.delivery)).parent_path());
    // Tries the resolved text on the engine before any store or thread is set up, and the same
    // text is given to the player later. A refusal is printed to standard output with exit status
    // 1.
    if (auto checked = engine::Engine::load(text); !checked) {
        std::cout << checked.error().code << ": " << checked.error().message << '\n';
        return exit_refused;
    }

    std::vector<engine::tool::ScriptLine> inputs;
    if (!options.inputs.empty()) {
        const auto script = read_file_text(path_from_utf8(options.inputs));
        if (!script) return fail_usage(script.error());
        auto lines = engine::tool::read_script(*script);
        if (!lines) return fail_usage(options.inputs + ": " + lines.error());
        inputs = std::move(lines).value();
        // Play needs the lines in time order; the stable sort keeps lines with equal times in
        // script order.
        std::stable_sort(inputs.begin(), inputs.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    }
    if (!options.frames.empty()) {
        std::error_code ec;
        fs::create_directories(options.frames, ec);
        if (ec) return fail_usage("cannot make " + options.frames);
    }

    // Only a store made here is deleted at the end; a folder given with --store is kept.
    const bool own_store = options.store.empty();
    const fs::path store_path = own_store ? temporary_store() : fs::path(options.store);
    auto kept = std::make_shared<const content::Kept>(
        content::Kept::open(store_path, "https://torva-play.invalid/v1/canvases/play/delivery"));
    auto started = content::Loader::start(kept);
    if (!started) {
        std::cerr << "torva-play: " << started.error() << '\n';
        return exit_refused;
    }
    int code = 0;
    {
        // The enclosing block destroys the run, and its hold on the loader, before the temporary
        // store is removed below.
        Run run(options, std::shared_ptr<content::Loader>(std::move(started).value()), kept);
        run.player().load_delivery(text);
        code = run.play(inputs);
        run.write_sheet();
        run.summary();
    }
    if (own_store) {
        std::error_code ec;
        // The error code form does not throw, so a failed clean-up leaves the exit status as it
        // was.
        fs::remove_all(store_path, ec);
    }
    return code;
}
