/*
 * Builds the debug text of one notice by visiting the variant, with strings going through the JSON
 * string writer and numbers through the JSON formatter.
 */
#include "desktop/notice_text.h"

#include "core/overload.h"

namespace torva::desktop {

namespace {

// Quotes and backslashes inside the text come out escaped, so they cannot be mistaken for the
// closing quote.
std::string quoted(const std::string& text) {
    std::string out;
    json::write_string(out, text);
    return out;
}

}  // namespace

// There is no catch-all lambda, so a notice type added to the variant does not compile until it
// gets one here.
std::string notice_debug_text(const player::Notice& notice) {
    return std::visit(
        Overload{
            [](const player::Pose& n) { return "Pose { pose: " + quoted(n.pose) + " }"; },
            [](const player::Clip& n) {
                return "Clip { clip: " + quoted(n.clip) + ", rate: " + json::format_double(n.rate) + " }";
            },
            [](const player::ReactionDone& n) {
                return "ReactionDone { name: " + quoted(n.name) + ", used: " + (n.used ? "true" : "false") + " }";
            },
            [](const player::Movement& n) {
                std::string movement;
                json::write_compact(movement, n.movement);
                return "Movement { edge: " + quoted(n.edge) + ", movement: " + movement +
                       ", seconds: " + json::format_double(n.seconds) + " }";
            },
            [](const player::Error& n) {
                return "Error { code: " + quoted(n.code) + ", detail: " + quoted(n.detail) + " }";
            },
        },
        notice);
}

}  // namespace torva::desktop
