// What the player tells the engine, and what the engine asks of the player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "engine/graph.h"

namespace torva::engine {

// Commands.
struct SetInput {
    std::string name;
    InputValue value = true;
    bool interrupt = false;
};
struct Act {
    std::string name;
    bool interrupt = false;
};
struct Reset {};
struct Start {
    bool at_zero = false;  // leave the clock where it is instead of moving it to the caller's time
};
struct Tick {};
struct ClipStarted {
    std::string edge;
    std::uint64_t generation = 0;
};
struct ClipEnded {
    std::string edge;
};
struct ClipFailed {
    std::string edge;
};
struct Pose {
    std::string node;
};
struct Preview {
    std::string edge;
};

using EngineCommand = std::variant<SetInput, Act, Reset, Start, Tick, ClipStarted, ClipEnded, ClipFailed, Pose, Preview>;

// Events.
struct PlayClip {
    std::string edge;
    double speed = 1.0;
    bool transition = false;
    bool operator==(const PlayClip&) const = default;
};
struct Hold {
    std::optional<std::string> node;
    bool operator==(const Hold&) const = default;
};
struct Preload {
    std::string edge;
    bool operator==(const Preload&) const = default;
};
struct PlaySound {
    std::string edge;
    bool operator==(const PlaySound&) const = default;
};
struct StopSounds {
    bool loops_only = false;
    bool operator==(const StopSounds&) const = default;
};
struct NodeEntered {
    std::string node;
    bool operator==(const NodeEntered&) const = default;
};
struct StopClip {
    std::string edge;
    bool operator==(const StopClip&) const = default;
};
struct ActionDone {
    std::string key;
    bool used = false;
    bool operator==(const ActionDone&) const = default;
};
struct Problem {
    std::string code;
    std::optional<std::string> detail;
    bool operator==(const Problem&) const = default;
};

using EngineEvent =
    std::variant<PlayClip, Hold, Preload, PlaySound, StopSounds, NodeEntered, StopClip, ActionDone, Problem>;

// The event's name as the tools write it ("PlayClip", "Problem", ...).
const char* event_name(const EngineEvent& event) noexcept;
// The command's name as the tools read it ("SetInput", "Tick", ...).
const char* command_name(const EngineCommand& command) noexcept;

}  // namespace torva::engine
