/*
 * Parses a delivery, edits the media references inside the parsed tree in place, and writes the
 * tree back as compact JSON. Lookups return null for anything absent or of the wrong type, and the
 * helpers pass that on, so odd shapes are skipped rather than reported.
 */
#include "delivery_paths.h"

#include "core/json.h"
#include "core/text.h"

namespace torva::tool {

namespace {

bool is_relative_path(std::string_view text) {
    if (text.empty() || text.find("://") != std::string_view::npos) return false;
    return !path_from_utf8(text).is_absolute();
}

// Accepts null so that a lookup can be passed straight in. Normalising is textual and never
// touches the disk: ../media/a.mp4 against /work/d becomes /work/media/a.mp4.
void make_absolute(json::Value* value, const std::filesystem::path& folder) {
    if (!value || !value->is_string() || !is_relative_path(value->text)) return;
    value->text = path_to_utf8((folder / path_from_utf8(value->text)).lexically_normal());
}

// The pointer leads into the object's own member list, so adding or removing members would
// invalidate it. With duplicate keys the first one wins.
json::Value* member(json::Value& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    for (json::Member& m : object.members)
        if (m.key == key) return &m.value;
    return nullptr;
}

void resolve_videos(json::Value& videos, const std::filesystem::path& folder) {
    for (const char* key : {"av1", "webm", "hevc", "stacked"}) make_absolute(member(videos, key), folder);
    // Variants nest one level deeper, each member holding its own set of the same four keys.
    if (json::Value* variants = member(videos, "variants"); variants && variants->is_object()) {
        for (json::Member& size : variants->members)
            for (const char* key : {"av1", "webm", "hevc", "stacked"}) make_absolute(member(size.value, key), folder);
    }
}

}  // namespace

std::string resolve_relative_media(std::string_view text, const std::filesystem::path& folder) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return std::string(text);
    json::Value& document = *parsed;
    json::Value* graph = member(document, "runtimeGraph");
    if (!graph || !graph->is_object()) return std::string(text);
    if (json::Value* edges = member(*graph, "edges"); edges && edges->is_array()) {
        for (json::Value& edge : edges->items) {
            if (json::Value* videos = member(edge, "videos")) resolve_videos(*videos, folder);
            if (json::Value* sound = member(edge, "sound")) make_absolute(member(*sound, "url"), folder);
        }
    }
    if (json::Value* nodes = member(*graph, "nodes"); nodes && nodes->is_array()) {
        for (json::Value& node : nodes->items) make_absolute(member(node, "transparentThumbnailUrl"), folder);
    }
    std::string out;
    // Past the checks above the text is rewritten even if no path changed, so its original spacing
    // is not kept.
    json::write_compact(out, document);
    return out;
}

}  // namespace torva::tool
