/*
 * Renders one player notice as a JSON object on a single line, with its time in front. The text is
 * built by hand: the opening leaves "notice" waiting for its value, the visitor appends the name
 * and fields of whichever alternative the variant holds, and the last line closes the brace.
 */
#include "notice_line.h"

#include "core/json.h"
#include "core/overload.h"

namespace torva::tool {

namespace {

std::string text(std::string_view value) {
    std::string out;
    json::write_string(out, value);
    return out;
}

}  // namespace

std::string notice_line(std::uint64_t ms, const player::Notice& notice) {
    // At 40 ms an unused reaction "wave" gives {"ms": 40, "notice": "ReactionDone", "name":
    // "wave", "used": false}.
    std::string out = "{\"ms\": " + std::to_string(ms) + ", \"notice\": ";
    std::visit(Overload{
                   [&](const player::Pose& n) { out += "\"Pose\", \"pose\": " + text(n.pose); },
                   [&](const player::Clip& n) {
                       out += "\"Clip\", \"clip\": " + text(n.clip) + ", \"rate\": " + json::format_double(n.rate);
                   },
                   [&](const player::ReactionDone& n) {
                       out += "\"ReactionDone\", \"name\": " + text(n.name) + ", \"used\": " + (n.used ? "true" : "false");
                   },
                   [&](const player::Movement& n) {
                       std::string movement;
                       // Goes in as nested JSON, so it bypasses text(), which would quote it.
                       json::write_compact(movement, n.movement);
                       out += "\"Movement\", \"edge\": " + text(n.edge) + ", \"movement\": " + movement +
                              ", \"seconds\": " + json::format_double(n.seconds);
                   },
                   [&](const player::Error& n) {
                       out += "\"Error\", \"code\": " + text(n.code) + ", \"detail\": " + text(n.detail);
                   },
               },
               notice);
    return out + "}";
}

}  // namespace torva::tool
