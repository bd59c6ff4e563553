// How torva-engine writes events and the engine's state as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace torva::engine::tool {

// {"event":"PlayClip","edge":"walk","speed":1,"transition":true}
void write_event(std::string& out, const EngineEvent& event);

// One line of `run`: the events of a command and the queries after it.
std::string response_line(std::uint64_t at, const std::vector<EngineEvent>& events, const Engine& engine);

}  // namespace torva::engine::tool
