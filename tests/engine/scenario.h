// Small deliveries written in a few lines, and a driver that turns the
// engine's events into short texts a test can compare.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace torva::engine::testing {

// "PlayClip walk transition", "Problem clip_failed walk", "ActionDone action::wave unused", ...
std::string describe(const EngineEvent& event);

// A condition object: cond("behavior::heldContact") or cond("node::loopCount", ">=", "2").
std::string cond(std::string_view key, std::string_view op = "==", std::string_view value = "true");
// `"conditions":[...]` from condition objects.
std::string when(std::initializer_list<std::string> conditions);

// Edges; `extra` is appended inside the object (`"priority":2`, a `when(...)`).
std::string loop(std::string_view id, std::string_view node, double seconds = 1.0, std::string_view extra = "");
std::string transition(std::string_view id, std::string_view from, std::string_view to, double seconds = 1.0,
                       std::string_view extra = "");
std::string clipless(std::string_view id, std::string_view from, std::string_view to, std::string_view extra = "");
std::string any_state(std::string_view id, std::string_view to, std::string_view extra);
std::string input(std::string_view name, std::string_view type, std::string_view default_value);

// A whole delivery document around the graph's parts.
std::string delivery(std::string_view initial, std::initializer_list<std::string> nodes,
                     std::initializer_list<std::string> edges, std::initializer_list<std::string> inputs = {});

using Events = std::vector<std::string>;

class Scenario {
public:
    explicit Scenario(std::string_view delivery_text);

    // Runs one command at the caller's time and returns its events described.
    Events at(std::uint64_t now, const EngineCommand& command, std::uint64_t generation = 0);
    // The clip currently showing, as "Clip <edge>" or "Hold <node>", or "nothing".
    std::string showing() const;

    Engine& engine() { return *engine_; }

private:
    std::optional<Engine> engine_;
};

}  // namespace torva::engine::testing
