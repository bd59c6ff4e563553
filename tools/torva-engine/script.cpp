/*
 * Turns JSON Lines into engine commands. read_script_line parses one line, takes its time and
 * generation, and lets command_of fill the command that "cmd" names. The field helpers return a
 * value or a message, and the first problem ends the reading of that line. read_script walks the
 * whole text, hands each line's generation on to the next and puts the line number before an
 * error. Members that a command does not ask for are passed over without a message.
 */
#include "script.h"

#include <optional>

#include "core/json.h"

namespace torva::engine::tool {
namespace {

Result<std::uint64_t> whole_ms(const json::Value& v, std::string_view key) {
    if (const auto n = v.as_u64()) return *n;
    return fail("\"" + std::string(key) + "\" must be a whole number of 0 or more");
}

// A missing member and one of the wrong type give different messages. An empty string is accepted.
Result<std::string> text_field(const json::Value& line, std::string_view key) {
    const json::Value* v = line.find(key);
    if (!v) return fail("missing \"" + std::string(key) + "\"");
    if (!v->is_string()) return fail("\"" + std::string(key) + "\" must be a string");
    return v->text;
}

// A missing flag means false, but one that is present must be a boolean; null is refused.
Result<bool> flag_field(const json::Value& line, std::string_view key) {
    const json::Value* v = line.find(key);
    if (!v) return false;
    if (!v->is_bool()) return fail("\"" + std::string(key) + "\" must be true or false");
    return v->boolean;
}

// Fills `out` from the line, or says what is wrong with it.
std::optional<std::string> command_of(const json::Value& line, std::string_view cmd, std::uint64_t gen, EngineCommand& out) {
    // Every branch checks its fields before it calls emplace, so a line with an error leaves the
    // command in out as it was. Keep that order when adding one.
    if (cmd == "Start") {
        auto at_zero = flag_field(line, "at_zero");
        if (!at_zero) return at_zero.error();
        out.emplace<Start>().at_zero = *at_zero;
        return std::nullopt;
    }
    if (cmd == "Reset") {
        out.emplace<Reset>();
        return std::nullopt;
    }
    if (cmd == "Tick") {
        out.emplace<Tick>();
        return std::nullopt;
    }
    // SetInput and Act share the name and the interrupt flag; only SetInput goes on to need a
    // value.
    if (cmd == "SetInput" || cmd == "Act") {
        auto name = text_field(line, "name");
        if (!name) return name.error();
        auto interrupt = flag_field(line, "interrupt");
        if (!interrupt) return interrupt.error();
        if (cmd == "Act") {
            out.emplace<Act>(Act{*name, *interrupt});
            return std::nullopt;
        }
        const json::Value* v = line.find("value");
        if (!v) return "missing \"value\"";
        if (!v->is_bool() && !v->is_number()) return "\"value\" must be a boolean or a number";
        SetInput& set = out.emplace<SetInput>();
        set.name = *name;
        set.interrupt = *interrupt;
        // The type is kept: true goes in as a boolean and not as the number 1.
        if (v->is_bool())
            set.value = v->boolean;
        else
            set.value = v->as_double();
        return std::nullopt;
    }
    if (cmd == "Pose") {
        auto node = text_field(line, "node");
        if (!node) return node.error();
        out.emplace<Pose>().node = *node;
        return std::nullopt;
    }
    // These four share the edge, and only ClipStarted reads more.
    if (cmd == "ClipStarted" || cmd == "ClipEnded" || cmd == "ClipFailed" || cmd == "Preview") {
        auto edge = text_field(line, "edge");
        if (!edge) return edge.error();
        if (cmd == "ClipEnded") {
            out.emplace<ClipEnded>().edge = *edge;
        } else if (cmd == "ClipFailed") {
            out.emplace<ClipFailed>().edge = *edge;
        } else if (cmd == "Preview") {
            out.emplace<Preview>().edge = *edge;
        } else {
            // The generation of the clip defaults to that of the line. With "gen" 4 and no
            // "generation" the clip gets 4; with "generation" 3 it gets 3, while the line itself
            // stays at 4. This lets a script report a clip from an earlier generation.
            std::uint64_t generation = gen;
            if (const json::Value* g = line.find("generation")) {
                auto n = whole_ms(*g, "generation");
                if (!n) return n.error();
                generation = *n;
            }
            ClipStarted& started = out.emplace<ClipStarted>();
            started.edge = *edge;
            started.generation = generation;
        }
        return std::nullopt;
    }
    return "unknown \"cmd\" " + std::string(cmd);
}

// Counts a carriage return as blank, so empty lines in files with Windows line ends are skipped
// too.
bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

std::optional<std::string> read_script_line(std::string_view text, std::uint64_t previous_gen, ScriptLine& out) {
    auto parsed = json::parse(text);
    if (!parsed) return parsed.error().located();
    const json::Value& line = *parsed;
    if (!line.is_object()) return "a line must be a JSON object";

    const json::Value* at = line.find("at");
    if (!at) return "missing \"at\"";
    auto at_ms = whole_ms(*at, "at");
    if (!at_ms) return at_ms.error();

    // Set from the line before, and replaced only when this line names its own.
    std::uint64_t gen = previous_gen;
    if (const json::Value* g = line.find("gen")) {
        auto given = whole_ms(*g, "gen");
        if (!given) return given.error();
        gen = *given;
    }

    const json::Value* cmd = line.find("cmd");
    if (!cmd) return "missing \"cmd\"";
    if (!cmd->is_string()) return "\"cmd\" must be a string";
    // The time and generation are stored before the command is read, so they may have changed even
    // when an error comes back. Callers should use out only when there is none.
    out.at = *at_ms;
    out.gen = gen;
    return command_of(line, cmd->text, gen, out.command);
}

// Stops at the first bad line and returns only the error, not the lines read before it.
Result<std::vector<ScriptLine>> read_script(std::string_view text) {
    std::vector<ScriptLine> lines;
    std::uint64_t gen = 0;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const auto cut = text.find('\n');
        const std::string_view raw = text.substr(0, cut);
        // Without a newline this was the last line, and the empty view ends the loop.
        text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
        if (blank(raw)) continue;
        // Filled in place. The reference holds for this turn because nothing else is added to the
        // vector until the next one.
        ScriptLine& line = lines.emplace_back();
        if (auto problem = read_script_line(raw, gen, line)) return fail("line " + std::to_string(number) + ": " + *problem);
        // Blank lines are counted but not stored, so this can be larger than the place in the
        // vector.
        line.line_number = number;
        gen = line.gen;
    }
    return lines;
}

}  // namespace torva::engine::tool
