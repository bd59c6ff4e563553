/*
 * Writes delivery documents as JSON text and runs an engine on them, turning its events into
 * strings that tests compare as whole lists. The edge helpers share one builder, and their results
 * are joined into the document that a Scenario loads. Commands then go to the engine with a time
 * chosen by the test, so no real clock is involved. A document that fails to load is recorded as a
 * test failure and leaves the Scenario without an engine, which its own methods check for.
 */
#include "scenario.h"

#include <variant>

#include "core/overload.h"
#include "engine/numbers.h"

namespace torva::engine::testing {
namespace {


// Nothing is escaped, so the text must not contain quotes, backslashes or control characters.
std::string json_text(std::string_view text) { return "\"" + std::string(text) + "\""; }

// extra is copied in raw after a comma, so it has to be complete JSON members without a leading
// comma, such as "priority":2.
std::string edge_text(std::string_view id, std::string_view source, std::string_view target, bool is_loop,
                      double seconds, bool clip, std::string_view extra) {
    std::string out = "{\"id\":" + json_text(id) + ",\"source\":" + json_text(source) + ",\"target\":" + json_text(target) +
                      ",\"isLoop\":" + (is_loop ? "true" : "false") + ",\"duration\":" + shortest_decimal(seconds);
    // Leaving out the videos member is what makes an edge clipless. The file name comes from the
    // id: edge ab gets ab.mp4.
    if (clip) out += ",\"videos\":{\"av1\":" + json_text(std::string(id) + ".mp4") + "}";
    if (!extra.empty()) out += "," + std::string(extra);
    return out + "}";
}

// A comma is written once out holds text, so parts should not be empty: {"x", ""} would give "x,"
// and break the JSON.
std::string joined(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += ",";
        out += p;
    }
    return out;
}

}  // namespace

// There is no catch-all lambda, so a new event type in the variant does not compile until it gets
// its text here.
std::string describe(const EngineEvent& event) {
    return std::visit(
        Overload{
            [](const PlayClip& e) {
                std::string out = "PlayClip " + e.edge;
                // The normal speed is left out to keep expectations short; at 1.5 the text is
                // "PlayClip walk x1.5".
                if (e.speed != 1.0) out += " x" + shortest_decimal(e.speed);
                if (e.transition) out += " transition";
                return out;
            },
            [](const Hold& e) { return "Hold " + e.node.value_or("-"); },
            [](const Preload& e) { return "Preload " + e.edge; },
            [](const PlaySound& e) { return "PlaySound " + e.edge; },
            [](const StopSounds& e) { return std::string(e.loops_only ? "StopSounds loops" : "StopSounds all"); },
            [](const NodeEntered& e) { return "NodeEntered " + e.node; },
            [](const StopClip& e) { return "StopClip " + e.edge; },
            [](const ActionDone& e) { return "ActionDone " + e.key + (e.used ? " used" : " unused"); },
            [](const Problem& e) { return "Problem " + e.code + " " + e.detail.value_or("-"); },
        },
        event);
}

// value is written without quotes, so true and 2 keep their JSON types and a string has to bring
// its own quotes.
std::string cond(std::string_view key, std::string_view op, std::string_view value) {
    return "{\"input\":" + json_text(key) + ",\"op\":" + json_text(op) + ",\"value\":" + std::string(value) + "}";
}

// Gives a bare member without braces, ready to be passed as extra or appended to another member
// after a comma.
std::string when(std::initializer_list<std::string> conditions) { return "\"conditions\":[" + joined(conditions) + "]"; }

std::string loop(std::string_view id, std::string_view node, double seconds, std::string_view extra) {
    return edge_text(id, node, node, true, seconds, true, extra);
}

std::string transition(std::string_view id, std::string_view from, std::string_view to, double seconds,
                       std::string_view extra) {
    return edge_text(id, from, to, false, seconds, true, extra);
}

// An edge from a node to itself is marked as a loop even without a clip.
std::string clipless(std::string_view id, std::string_view from, std::string_view to, std::string_view extra) {
    return edge_text(id, from, to, from == to, 1.0, false, extra);
}

// The source "*" stands in place of a node id and marks the edge as leaving from any state.
std::string any_state(std::string_view id, std::string_view to, std::string_view extra) {
    return edge_text(id, "*", to, false, 1.0, false, extra);
}

std::string input(std::string_view name, std::string_view type, std::string_view default_value) {
    return "{\"name\":" + json_text(name) + ",\"type\":" + json_text(type) + ",\"default\":" + std::string(default_value) +
           "}";
}

// Empty lists come out as "nodes":[] and "edges":[]. Tests search for exactly these texts to
// insert lists built at run time, so the spacing must stay as it is.
std::string delivery(std::string_view initial, std::initializer_list<std::string> nodes,
                     std::initializer_list<std::string> edges, std::initializer_list<std::string> inputs) {
    std::string node_list;
    for (const std::string& n : nodes) {
        if (!node_list.empty()) node_list += ",";
        node_list += "{\"id\":" + json_text(n) + "}";
    }
    return "{\"deliverySchemaVersion\":1,\"runtimeGraph\":{\"runtimeGraphSchemaVersion\":1,\"initialNode\":" +
           json_text(initial) + ",\"nodes\":[" + node_list + "],\"edges\":[" + joined(edges) + "],\"inputs\":[" +
           joined(inputs) + "]}}";
}

Scenario::Scenario(std::string_view delivery_text) {
    auto loaded = Engine::load(delivery_text);
    if (!loaded) {
        ADD_FAILURE() << "load failed: " << loaded.error().code << ": " << loaded.error().message;
        return;
    }
    engine_.emplace(std::move(loaded).value());
}

Events Scenario::at(std::uint64_t now, const EngineCommand& command, std::uint64_t generation) {
    Events out;
    // After a failed load the test goes on with empty results. engine() has no such check and
    // needs a loaded engine.
    if (!engine_) return out;
    for (const EngineEvent& e : engine_->handle(command, now, generation)) out.push_back(describe(e));
    return out;
}

std::string Scenario::showing() const {
    if (!engine_) return "no engine";
    const auto s = engine_->showing();
    if (!s) return "nothing";
    if (s->kind == ClipKind::Hold) return "Hold " + s->node;
    return "Clip " + s->edge.value_or("?");
}

}  // namespace torva::engine::testing
