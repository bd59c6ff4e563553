#include "script.h"

#include <optional>

#include "core/json.h"

namespace torva::engine::tool {
namespace {

Result<std::uint64_t> whole_ms(const json::Value& v, std::string_view key) {
    if (const auto n = v.as_u64()) return *n;
    return fail("\"" + std::string(key) + "\" must be a whole number of 0 or more");
}

Result<std::string> text_field(const json::Value& line, std::string_view key) {
    const json::Value* v = line.find(key);
    if (!v) return fail("missing \"" + std::string(key) + "\"");
    if (!v->is_string()) return fail("\"" + std::string(key) + "\" must be a string");
    return v->text;
}

Result<bool> flag_field(const json::Value& line, std::string_view key) {
    const json::Value* v = line.find(key);
    if (!v) return false;
    if (!v->is_bool()) return fail("\"" + std::string(key) + "\" must be true or false");
    return v->boolean;
}

Result<EngineCommand> command_of(const json::Value& line, std::string_view cmd, std::uint64_t gen) {
    if (cmd == "Start") {
        auto at_zero = flag_field(line, "at_zero");
        if (!at_zero) return fail(at_zero.error());
        return EngineCommand{Start{*at_zero}};
    }
    if (cmd == "Reset") return EngineCommand{Reset{}};
    if (cmd == "Tick") return EngineCommand{Tick{}};
    if (cmd == "SetInput" || cmd == "Act") {
        auto name = text_field(line, "name");
        if (!name) return fail(name.error());
        auto interrupt = flag_field(line, "interrupt");
        if (!interrupt) return fail(interrupt.error());
        if (cmd == "Act") return EngineCommand{Act{*name, *interrupt}};
        const json::Value* v = line.find("value");
        if (!v) return fail("missing \"value\"");
        if (v->is_bool()) return EngineCommand{SetInput{*name, v->boolean, *interrupt}};
        if (v->is_number()) return EngineCommand{SetInput{*name, v->as_double(), *interrupt}};
        return fail("\"value\" must be a boolean or a number");
    }
    if (cmd == "Pose") {
        auto node = text_field(line, "node");
        if (!node) return fail(node.error());
        return EngineCommand{Pose{*node}};
    }
    if (cmd == "ClipStarted" || cmd == "ClipEnded" || cmd == "ClipFailed" || cmd == "Preview") {
        auto edge = text_field(line, "edge");
        if (!edge) return fail(edge.error());
        if (cmd == "ClipEnded") return EngineCommand{ClipEnded{*edge}};
        if (cmd == "ClipFailed") return EngineCommand{ClipFailed{*edge}};
        if (cmd == "Preview") return EngineCommand{Preview{*edge}};
        std::uint64_t generation = gen;
        if (const json::Value* g = line.find("generation")) {
            auto n = whole_ms(*g, "generation");
            if (!n) return fail(n.error());
            generation = *n;
        }
        return EngineCommand{ClipStarted{*edge, generation}};
    }
    return fail("unknown \"cmd\" " + std::string(cmd));
}

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

Result<ScriptLine> read_script_line(std::string_view text, std::uint64_t previous_gen) {
    auto parsed = json::parse(text);
    if (!parsed) return fail(parsed.error().located());
    const json::Value& line = *parsed;
    if (!line.is_object()) return fail("a line must be a JSON object");

    ScriptLine out;
    const json::Value* at = line.find("at");
    if (!at) return fail("missing \"at\"");
    auto at_ms = whole_ms(*at, "at");
    if (!at_ms) return fail(at_ms.error());
    out.at = *at_ms;

    out.gen = previous_gen;
    if (const json::Value* gen = line.find("gen")) {
        auto g = whole_ms(*gen, "gen");
        if (!g) return fail(g.error());
        out.gen = *g;
    }

    const json::Value* cmd = line.find("cmd");
    if (!cmd) return fail("missing \"cmd\"");
    if (!cmd->is_string()) return fail("\"cmd\" must be a string");
    auto command = command_of(line, cmd->text, out.gen);
    if (!command) return fail(command.error());
    out.command = std::move(command).value();
    return out;
}

Result<std::vector<ScriptLine>> read_script(std::string_view text) {
    std::vector<ScriptLine> lines;
    std::uint64_t gen = 0;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const auto cut = text.find('\n');
        const std::string_view raw = text.substr(0, cut);
        text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
        if (blank(raw)) continue;
        auto line = read_script_line(raw, gen);
        if (!line) return fail("line " + std::to_string(number) + ": " + line.error());
        line->line_number = number;
        gen = line->gen;
        lines.push_back(std::move(line).value());
    }
    return lines;
}

}  // namespace torva::engine::tool
