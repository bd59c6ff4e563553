/*
 * Builds JSON by appending to a string, without line breaks of its own. The small helpers each
 * write a comma, a quoted name and a value, so they can only follow an earlier member of an open
 * object; write_event and response_line therefore write the first member of each object by hand.
 * write_event adds the members that belong to the event's type. response_line joins the events and
 * then asks the engine for its state, so it must be called after the command is handled and before
 * the next one.
 */
#include "output.h"

#include <variant>

#include "core/json.h"
#include "core/overload.h"
#include "engine/numbers.h"

namespace torva::engine::tool {
namespace {


void key(std::string& out, const char* name) {
    out += ',';
    json::write_string(out, name);
    out += ':';
}

void text(std::string& out, const char* name, const std::string& value) {
    key(out, name);
    json::write_string(out, value);
}

// An absent value is written as null and not left out, so the member is there either way.
void optional_text(std::string& out, const char* name, const std::optional<std::string>& value) {
    key(out, name);
    if (value)
        json::write_string(out, *value);
    else
        out += "null";
}

void flag(std::string& out, const char* name, bool value) {
    key(out, name);
    out += value ? "true" : "false";
}

}  // namespace

void write_event(std::string& out, const EngineEvent& event) {
    out += "{\"event\":";
    json::write_string(out, event_name(event));
    // There is no catch-all case, so a new event type does not compile until its members are
    // written here.
    std::visit(Overload{
                   [&](const PlayClip& e) {
                       text(out, "edge", e.edge);
                       key(out, "speed");
                       out += shortest_decimal(e.speed);
                       flag(out, "transition", e.transition);
                   },
                   [&](const Hold& e) { optional_text(out, "node", e.node); },
                   [&](const Preload& e) { text(out, "edge", e.edge); },
                   [&](const PlaySound& e) { text(out, "edge", e.edge); },
                   [&](const StopSounds& e) { flag(out, "loops_only", e.loops_only); },
                   [&](const NodeEntered& e) { text(out, "node", e.node); },
                   [&](const StopClip& e) { text(out, "edge", e.edge); },
                   [&](const ActionDone& e) {
                       text(out, "key", e.key);
                       flag(out, "used", e.used);
                   },
                   [&](const Problem& e) {
                       text(out, "code", e.code);
                       optional_text(out, "detail", e.detail);
                   },
               },
               event);
    out += '}';
}

// With no events and nothing showing or due, the line at time 0 reads
// {"at":0,"events":[],"now":0,"deadline":null,"showing":null,"next_clip":null}.
std::string response_line(std::uint64_t at, const std::vector<EngineEvent>& events, const Engine& engine) {
    std::string out = "{\"at\":" + std::to_string(at) + ",\"events\":[";
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i) out += ',';
        write_event(out, events[i]);
    }
    out += "]";
    key(out, "now");
    out += std::to_string(engine.now_ms());
    key(out, "deadline");
    const auto deadline = engine.next_deadline();
    out += deadline ? std::to_string(*deadline) : "null";
    key(out, "showing");
    // The edge inside "showing" may be null, while the node is written as a string whenever
    // something is showing.
    if (const auto s = engine.showing()) {
        out += "{\"kind\":";
        json::write_string(out, s->kind == ClipKind::Clip ? "Clip" : "Hold");
        optional_text(out, "edge", s->edge);
        text(out, "node", s->node);
        out += '}';
    } else {
        out += "null";
    }
    optional_text(out, "next_clip", engine.next_clip());
    out += '}';
    return out;
}

}  // namespace torva::engine::tool
