// The command scripts that torva-engine reads: JSON Lines, one command per line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/commands.h"

namespace torva::engine::tool {

struct ScriptLine {
    std::size_t line_number = 0;  // 1-based, in the file
    std::uint64_t at = 0;         // the caller's time
    std::uint64_t gen = 0;        // the caller's generation
    EngineCommand command;
};

// Reads one line into `out`; `previous_gen` is the generation to assume when
// the line names none. The error names what is wrong, without the line number.
std::optional<std::string> read_script_line(std::string_view text, std::uint64_t previous_gen, ScriptLine& out);

// Reads a whole script, skipping blank lines. The error starts with
// "line N: ".
Result<std::vector<ScriptLine>> read_script(std::string_view text);

}  // namespace torva::engine::tool
