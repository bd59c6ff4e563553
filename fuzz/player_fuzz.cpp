// The player under arbitrary command sequences: commands of every kind with
// names from the delivery and beyond it, time moving by arbitrary steps,
// pausing, sound, drawing sizes, URL refreshes and new deliveries, against a
// small delivery of real clips. Nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "content/loader.h"
#include "player/player.h"
#include "player/settle.h"

namespace {

using namespace torva;

std::string clip(const char* name) { return std::string(TORVA_VIDEO_FIXTURES) + "/" + name; }

// Builds a three-node graph in which only the release id and the clip of a_loop vary. Its edges
// cover different cases: a speed input, an action with sound, size variants, a clip file that does
// not exist, a jump of zero duration without video, and a looping sound. Paths are pasted in
// without JSON escaping, so the fixture paths must contain no quotes or backslashes.
std::string delivery(const char* release, const char* a_file) {
    return std::string(R"({"deliverySchemaVersion":1,"release":{"id":")") + release +
           R"("},"runtimeGraph":{"runtimeGraphSchemaVersion":1,"initialNode":"a",)"
           R"("nodes":[{"id":"a"},{"id":"b","transparentThumbnailUrl":")" + std::string(TORVA_STILL_FIXTURE) + R"("},{"id":"c"}],)"
           R"("inputs":[{"name":"go","type":"boolean","default":false},{"name":"n","type":"number","default":1}],)"
           R"("edges":[{"id":"a_loop","source":"a","target":"a","isLoop":true,"duration":0.667,"speedInput":"n","videos":{"av1":")" +
           clip(a_file) + R"("}},)"
           R"({"id":"a_poke","source":"a","target":"a","isLoop":true,"duration":0.3,"conditions":[{"input":"action::poke"}],"videos":{"av1":")" +
           clip("stacked-10bit.mp4") + R"("},"sound":{"url":")" + std::string(TORVA_SOUND_FIXTURE) + R"("}},)"
           R"({"id":"hop","source":"a","target":"b","isLoop":false,"duration":0.334,"conditions":[{"input":"go"}],"movement":[1,2],"videos":{"variants":{"16":{"av1":")" +
           clip("stacked-601-tv.mp4") + R"("},"64":{"av1":")" + clip("stacked-709-pc.mp4") + R"("}}}},)"
           R"({"id":"back","source":"b","target":"a","isLoop":false,"duration":0.2,"conditions":[{"input":"go","value":false}],"videos":{"av1":"missing.mp4"}},)"
           R"({"id":"jump","source":"*","target":"c","isLoop":false,"duration":0,"conditions":[{"input":"n","op":">","value":3}]},)"
           R"({"id":"c_loop","source":"c","target":"c","isLoop":true,"duration":0.2,"videos":{"av1":")" +
           clip("stacked-mono.mp4") + R"("},"sound":{"url":")" + std::string(TORVA_SOUND_FIXTURE) + R"(","loop":true}}]}})";
}

// Nodes, edges, inputs and an action of the delivery, then the empty string and "zz", which match
// nothing in it.
const char* const names[] = {"go", "n", "poke", "action::poke", "a", "b", "c", "a_loop", "hop", "back", "jump", "", "zz"};

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    // Gives 0 once the input is used up, so a command whose arguments run out is still sent whole.
    std::uint8_t next() { return at < size ? data[at++] : 0; }
    std::string name() { return names[next() % (sizeof names / sizeof names[0])]; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Shared by all runs in the process. Opening a stream always fails, so the sound paths run on
    // machines without an audio device and take the failure branch.
    static const std::shared_ptr<media::AudioOutput> audio = std::make_shared<media::AudioOutput>(
        [](media::OutputStream::DataCallback) -> Result<std::unique_ptr<media::OutputStream>> {
            return fail("no device");
        });
    auto loader = std::shared_ptr<content::Loader>(content::Loader::start(nullptr).value());
    double now = 10.0;
    player::PlayerSetup setup;
    setup.width = 24;
    setup.height = 20;
    // The clock reads the local now by reference, so time moves only where the loop moves it. The
    // player is declared after now and is therefore destroyed first.
    setup.clock = [&now] { return now; };
    setup.loader = loader;
    setup.audio = audio;
    player::Player player(std::move(setup));
    player.load_delivery(delivery("r1", "stacked-709-tv.mp4"));

    Bytes in{data, size};
    // The cap on commands bounds a run, since a single time step may wait on the worker threads.
    for (int op = 0; in.more() && op < 64; ++op) {
        switch (in.next() % 16) {
            // Values run from 0 to 5, so when the name drawn is "n", 4 and 5 meet the jump edge's
            // condition n > 3 while 0 to 3 do not.
            case 0: player.send(engine::SetInput{in.name(), static_cast<double>(in.next() % 6), in.next() % 2 == 1}); break;
            case 1: player.send(engine::SetInput{in.name(), in.next() % 2 == 1, in.next() % 2 == 1}); break;
            case 2: player.send(engine::Act{in.name(), in.next() % 2 == 1}); break;
            case 3: player.send(engine::Pose{in.name()}); break;
            case 4: player.send(engine::Preview{in.name()}); break;
            case 5: player.send(engine::ClipStarted{in.name(), in.next()}); break;
            // The first byte picks the command; a second is read only for Start.
            case 6: player.send(engine::ClipEnded{in.name()}); break;
            case 7: player.send(engine::ClipFailed{in.name()}); break;
            case 8: player.send(in.next() % 2 ? engine::EngineCommand{engine::Reset{}} : engine::Start{in.next() % 2 == 1}); break;
            case 9: player.set_paused(in.next() % 2 == 1, in.next() % 2 ? player::PauseReason::User : player::PauseReason::System); break;
            case 10: player.set_sound(in.next() % 2 == 1); break;
            // Sizes run from 0 to 79, so an empty drawing area is included.
            case 11: player.set_drawing_size(in.next() % 80, in.next() % 80); break;
            // Either the same release with another clip for a_loop, or text that breaks off and is
            // not valid JSON.
            case 12: player.refresh_urls(in.next() % 2 ? delivery("r1", "stacked-709-pc.mp4") : std::string("{\"x\":")); break;
            // The new delivery may carry the id r1, which the player was first loaded with, so
            // switching to an unchanged id is tried too.
            case 13: player.switch_delivery(delivery(in.next() % 2 ? "r2" : "r1", "stacked-mono.mp4")); break;
            case 14: player.allow_start(); break;
            default: {
                // Time passes: the threads get their turn, then the player.
                const double step = (in.next() + 1) / 120.0;
                // The order matters: the wait is given the coming time while the clock still shows
                // the old one, then the clock moves, and only then do poll and tick see the new
                // time.
                player::wait_until_settled(player, *loader, now + step, std::chrono::milliseconds(2000));
                now += step;
                player.poll();
                player.tick();
                break;
            }
        }
        // Called after every command, not just after time has passed, so the player is also
        // queried in the states between a command and the next tick. The results are dropped; only
        // getting through the calls counts.
        player.take_notices();
        player.current_frame();
        player.next_wake();
    }
    // Closes explicitly while the loader and the clock variable are still alive, whatever state
    // the last command left.
    player.close();
    return 0;
}
