/*
 * Builds delivery JSON for player tests and runs a real player against simulated time and sound.
 * The rig owns the clock, which moves only in step(), one sixtieth of a second at a time, after
 * the loading needed for that frame has settled. Notices the player gives out are turned into text
 * lines and gathered in a log, which tests then search.
 */
#include "player_rig.h"

#include <algorithm>

#include "core/overload.h"
#include "engine/numbers.h"

namespace torva::player::testing {

namespace {

// Goes through the JSON writer so that quotes and backslashes, as in Windows fixture paths, come
// out escaped.
std::string quoted(std::string_view text) {
    std::string out;
    json::write_string(out, text);
    return out;
}

}  // namespace

std::string video(std::string_view name) { return (std::filesystem::path(TORVA_VIDEO_FIXTURES) / name).string(); }
std::string sound_fixture(std::string_view name) { return (std::filesystem::path(TORVA_MEDIA_FIXTURES) / name).string(); }
std::string still_fixture(std::string_view name) {
    return (std::filesystem::path(TORVA_STILL_FIXTURES) / name).string();
}

// An edge from a node to itself is marked as a loop. The extra text is pasted in raw, so it must
// be whole JSON members without a leading comma.
std::string edge(std::string_view id, std::string_view from, std::string_view to, double seconds,
                 std::string_view file, std::string_view extra) {
    std::string out = "{\"id\":" + quoted(id) + ",\"source\":" + quoted(from) + ",\"target\":" + quoted(to) +
                      ",\"isLoop\":" + (from == to ? "true" : "false") + ",\"duration\":" + json::format_double(seconds);
    if (!file.empty()) out += ",\"videos\":{\"av1\":" + quoted(file) + "}";
    if (!extra.empty()) out += "," + std::string(extra);
    return out + "}";
}

std::string node(std::string_view id, std::string_view still) {
    std::string out = "{\"id\":" + quoted(id);
    if (!still.empty()) out += ",\"transparentThumbnailUrl\":" + quoted(still);
    return out + "}";
}

// Nodes and edges must already be JSON objects, as node() and edge() return them. The extra
// members land inside runtimeGraph, the place for "autoPlay":false.
std::string delivery(std::string_view initial, std::initializer_list<std::string> nodes,
                     std::initializer_list<std::string> edges, std::string_view graph_extra, std::string_view release) {
    const auto join = [](std::initializer_list<std::string> parts) {
        std::string out;
        for (const std::string& p : parts) out += (out.empty() ? "" : ",") + p;
        return out;
    };
    std::string out = "{\"deliverySchemaVersion\":1,\"release\":{\"id\":" + quoted(release) +
                      "},\"runtimeGraph\":{\"runtimeGraphSchemaVersion\":1,\"initialNode\":" + quoted(initial) +
                      ",\"nodes\":[" + join(nodes) + "],\"edges\":[" + join(edges) + "]";
    if (!graph_extra.empty()) out += "," + std::string(graph_extra);
    return out + "}}";
}

// Tests compare these lines whole, for example "ReactionDone wave used", so a change of wording
// here breaks their expectations.
std::string describe(const Notice& notice) {
    return std::visit(
        Overload{
            [](const Pose& n) { return "Pose " + n.pose; },
            [](const Clip& n) { return "Clip " + n.clip + " x" + engine::plain_decimal(n.rate); },
            [](const ReactionDone& n) { return "ReactionDone " + n.name + (n.used ? " used" : " unused"); },
            [](const Movement& n) {
                std::string value;
                json::write_compact(value, n.movement);
                return "Movement " + n.edge + " " + value + " " + engine::plain_decimal(n.seconds);
            },
            [](const Error& n) { return "Error " + n.code + " " + n.detail; },
        },
        notice);
}

// The callbacks below capture this, so a rig must stay at its address while the player and the
// output live.
Rig::Rig(Options options) {
    audio = std::make_shared<media::AudioOutput>(
        [this](media::OutputStream::DataCallback callback) -> Result<std::unique_ptr<media::OutputStream>> {
            auto s = std::make_unique<SimulatedStream>(media::OutputFormat{2, 48000, media::SampleFormat::F32}, 480,
                                                       std::move(callback), 0);
            stream = s.get();
            return std::unique_ptr<media::OutputStream>(std::move(s));
        });
    // One silent callback gives the mixer the stream's real latency of 0, so a voice's lead
    // becomes 0 + 10 + 20 = 30 ms instead of the initial 50.
    stream->pump();
    loader = content::Loader::start(nullptr).value();
    PlayerSetup setup;
    setup.width = options.width;
    setup.height = options.height;
    setup.sound_on = options.sound;
    setup.clock = [this] { return clock; };
    setup.loader = loader;
    setup.audio = audio;
    if (options.replay) replay = std::make_shared<media::ReplayCache>();
    setup.replay = replay;
    setup.start_decoding = [this, hanging = options.hanging](media::LoadRequest request) -> Status<> {
        ++decoder_starts;
        // Reports success but drops the request, so the player goes on waiting for a decoder. The
        // start has already been counted.
        if (!hanging.empty() && request.path.filename() == hanging) return done();  // a thread that never answers
        return media::start_decoding(std::move(request));
    };
    hanging_ = options.hanging;
    player = std::make_unique<Player>(std::move(setup));
}

void Rig::collect() {
    for (const Notice& n : player->take_notices()) log.push_back(describe(n));
}

void Rig::step() {
    const double next = clock + 1.0 / 60.0;
    // Waits in real time, up to 20 s, before the clock moves, so results don't depend on decoding
    // speed. Slots on the hanging file are excused, as they would never settle.
    ASSERT_TRUE(wait_until_settled(*player, *loader, next, std::chrono::seconds(20), [this](const Slot& slot) {
        return !hanging_.empty() && slot.path() && slot.path()->filename() == hanging_;
    }));
    clock = next;
    player->poll();
    player->tick();
    collect();
}

// The condition is tested only after a step, so one that already holds still costs a frame, and a
// time of 0 returns false without stepping.
bool Rig::run_until(const std::function<bool()>& done, double seconds) {
    const double until = clock + seconds;
    while (clock < until) {
        step();
        // A failed assertion leaves only step(), with the clock unmoved; without this check the
        // loop could repeat that wait forever.
        if (::testing::Test::HasFatalFailure()) return false;
        if (done()) return true;
    }
    return false;
}

void Rig::run_for(double seconds) {
    run_until([] { return false; }, seconds);
}

bool Rig::saw(std::string_view text) const { return count(text) > 0; }

// Counts exact matches of whole lines since the rig was made, as nothing here empties the log.
std::size_t Rig::count(std::string_view text) const {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), text));
}

}  // namespace torva::player::testing
