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
    // Static, so it takes no room in the object and brace initialisation begins at the first data
    // member: SetInput{"x", true} fills `name` and `value`.
    static constexpr const char* type_name = "SetInput";
    // SetInput is the first alternative of EngineCommand, so a default-built command is a SetInput
    // with an empty name and the value true.
    std::string name;
    InputValue value = true;
    bool interrupt = false;
};
struct Act {
    static constexpr const char* type_name = "Act";
    std::string name;
    bool interrupt = false;
};
struct Reset {
    static constexpr const char* type_name = "Reset";
};
struct Start {
    static constexpr const char* type_name = "Start";
    bool at_zero = false;  // leave the clock where it is instead of moving it to the caller's time
};
struct Tick {
    static constexpr const char* type_name = "Tick";
};
struct ClipStarted {
    static constexpr const char* type_name = "ClipStarted";
    // Edges travel as text in commands and events, while the engine's own records hold indices
    // into the graph's edges.
    std::string edge;
    std::uint64_t generation = 0;
};
struct ClipEnded {
    static constexpr const char* type_name = "ClipEnded";
    std::string edge;
};
struct ClipFailed {
    static constexpr const char* type_name = "ClipFailed";
    std::string edge;
};
struct Pose {
    static constexpr const char* type_name = "Pose";
    std::string node;
};
struct Preview {
    static constexpr const char* type_name = "Preview";
    std::string edge;
};

using EngineCommand = std::variant<SetInput, Act, Reset, Start, Tick, ClipStarted, ClipEnded, ClipFailed, Pose, Preview>;

// Events.
struct PlayClip {
    static constexpr const char* type_name = "PlayClip";
    std::string edge;
    double speed = 1.0;
    bool transition = false;
    // Compares member by member, so `speed` must match exactly and a NaN speed makes an event
    // unequal even to itself. The == of std::variant needs one on each alternative, so an event
    // type without it would stop EngineEvent values from being compared.
    bool operator==(const PlayClip&) const = default;
};
struct Hold {
    static constexpr const char* type_name = "Hold";
    // Can be absent, as the engine itself has no node until the first Start; check it before
    // reading.
    std::optional<std::string> node;
    bool operator==(const Hold&) const = default;
};
struct Preload {
    static constexpr const char* type_name = "Preload";
    std::string edge;
    bool operator==(const Preload&) const = default;
};
struct PlaySound {
    static constexpr const char* type_name = "PlaySound";
    std::string edge;
    bool operator==(const PlaySound&) const = default;
};
struct StopSounds {
    static constexpr const char* type_name = "StopSounds";
    bool loops_only = false;
    bool operator==(const StopSounds&) const = default;
};
struct NodeEntered {
    static constexpr const char* type_name = "NodeEntered";
    std::string node;
    bool operator==(const NodeEntered&) const = default;
};
struct StopClip {
    static constexpr const char* type_name = "StopClip";
    std::string edge;
    bool operator==(const StopClip&) const = default;
};
struct ActionDone {
    static constexpr const char* type_name = "ActionDone";
    std::string key;
    // True when a node or a loop had claimed the action by the time it finished. An action dropped
    // by Engine::settle was unclaimed and its key no longer wanted, so it reports false.
    bool used = false;
    bool operator==(const ActionDone&) const = default;
};
struct Problem {
    static constexpr const char* type_name = "Problem";
    std::string code;
    std::optional<std::string> detail;
    bool operator==(const Problem&) const = default;
};

using EngineEvent =
    std::variant<PlayClip, Hold, Preload, PlaySound, StopSounds, NodeEntered, StopClip, ActionDone, Problem>;

// The event's name as the tools write it ("PlayClip", "Problem", ...): its
// type's `type_name`.
const char* event_name(const EngineEvent& event) noexcept;
// The command's name as the tools read it ("SetInput", "Tick", ...): its
// type's `type_name`.
const char* command_name(const EngineCommand& command) noexcept;

}  // namespace torva::engine
