// A real player on a simulated clock: real decoding threads on the fixture
// clips, a real loader over local files, the real mixer on a simulated
// output stream. Each step waits until the threads have done what is due,
// so the notices are the same on a fast or a loaded machine.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "player/player.h"
#include "player/settle.h"
#include "simulated_stream.h"

namespace torva::player::testing {

std::string video(std::string_view name);  // a fixture clip's absolute path
std::string sound_fixture(std::string_view name);  // a fixture sound's absolute path
std::string still_fixture(std::string_view name);

// Edges and nodes as JSON; `extra` goes inside the object.
std::string edge(std::string_view id, std::string_view from, std::string_view to, double seconds,
                 std::string_view file, std::string_view extra = "");
std::string node(std::string_view id, std::string_view still = "");
std::string delivery(std::string_view initial, std::initializer_list<std::string> nodes,
                     std::initializer_list<std::string> edges, std::string_view graph_extra = "",
                     std::string_view release = "r1");

// "Pose idle", "Clip a x1", "Movement hop {"dx":10} 0.334", "ReactionDone action::wave unused",
// "Error clip_failed hop".
std::string describe(const Notice& notice);

class Rig {
public:
    struct Options {
        std::uint32_t width = 32;
        std::uint32_t height = 32;
        bool sound = true;
        // Clips of this file name get a decoding thread that never answers.
        std::string hanging;
        // Each rig keeps its own loop passes, so that checks never share them.
        bool replay = true;
    };
    Rig() : Rig(Options{}) {}
    explicit Rig(Options options);

    // One turn 1/60 s later; the notices it produced go to `log`.
    void step();
    // Steps until `done` holds (checked after each step), at most `seconds`.
    bool run_until(const std::function<bool()>& done, double seconds);
    void run_for(double seconds);
    bool saw(std::string_view text) const;
    std::size_t count(std::string_view text) const;
    void collect();

    double clock = 100.0;
    SimulatedStream* stream = nullptr;
    std::shared_ptr<media::AudioOutput> audio;
    std::shared_ptr<content::Loader> loader;
    std::atomic<int> decoder_starts{0};
    std::shared_ptr<media::ReplayCache> replay;  // null without replay
    std::unique_ptr<Player> player;
    std::vector<std::string> log;

private:
    std::string hanging_;
};

}  // namespace torva::player::testing
