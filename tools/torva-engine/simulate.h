// A perfect player for makers: every clip starts at once and ends after its
// length, so the timeline shows what the character will do.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "engine/engine.h"
#include "script.h"

namespace torva::engine::tool {

// Plays from 0 to `until_ms`, applying the inputs at their times, and writes
// one line per clip or hold shown to `timeline` and the engine's problems to
// `problems`. A clip is shown for at least 1 ms, as a real player shows at
// least one frame, so clips of length 0 cannot stall the clock.
void simulate(Engine& engine, std::uint64_t until_ms, std::vector<ScriptLine> inputs, std::ostream& timeline,
              std::ostream& problems);

}  // namespace torva::engine::tool
