// The media references of a delivery: which URLs the store keeps, and the
// delivery with those URLs turned into kept paths.
#include <algorithm>
#include <map>

#include "content/kept.h"
#include "content/kept_names.h"
#include "core/text.h"

namespace torva::content {

namespace {

const json::Value* string_at(const json::Value& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const json::Value* value = object.find(key);
    return value && value->is_string() ? value : nullptr;
}

bool has_string_id(const json::Value& item) { return item.is_object() && string_at(item, "id") != nullptr; }

void replace_urls(json::Value& value, const std::map<std::string, std::string, std::less<>>& paths) {
    switch (value.kind) {
        case json::Kind::String:
            if (const auto found = paths.find(value.text); found != paths.end()) value.text = found->second;
            break;
        case json::Kind::Array:
            for (json::Value& item : value.items) replace_urls(item, paths);
            break;
        case json::Kind::Object:
            for (json::Member& member : value.members) replace_urls(member.value, paths);
            break;
        default: break;
    }
}

}  // namespace

Result<std::vector<std::string>> media_urls(const json::Value& delivery) {
    const json::Value* graph = delivery.is_object() ? delivery.find("runtimeGraph") : nullptr;
    if (!graph || !graph->is_object()) return fail("no runtimeGraph");
    const json::Value* nodes = graph->find("nodes");
    if (!nodes || !nodes->is_array()) return fail("runtimeGraph has no nodes");
    const json::Value* edges = graph->find("edges");
    if (!edges || !edges->is_array()) return fail("runtimeGraph has no edges");
    if (!std::all_of(nodes->items.begin(), nodes->items.end(), has_string_id)) return fail("a node has no id");
    if (!std::all_of(edges->items.begin(), edges->items.end(), has_string_id)) return fail("an edge has no id");

    std::vector<std::string> urls;
    const auto take = [&urls](const json::Value* value) {
        if (value && std::find(urls.begin(), urls.end(), value->text) == urls.end()) urls.push_back(value->text);
    };
    for (const json::Value& edge : edges->items) {
        if (const json::Value* videos = edge.find("videos"); videos && videos->is_object()) {
            take(string_at(*videos, "av1"));
            if (const json::Value* variants = videos->find("variants"); variants && variants->is_object()) {
                for (const json::Member& size : variants->members) take(string_at(size.value, "av1"));
            }
        }
        if (const json::Value* sound = edge.find("sound")) take(string_at(*sound, "url"));
    }
    for (const json::Value& node : nodes->items) take(string_at(node, "transparentThumbnailUrl"));
    return urls;
}

std::string Kept::localize(json::Value delivery, const std::vector<std::string>& urls) const {
    std::map<std::string, std::string, std::less<>> paths;
    for (const std::string& url : urls) {
        if (is_remote_url(url)) paths.emplace(url, path_to_utf8(kept_path(url)));
    }
    if (delivery.is_object()) {
        for (json::Member& member : delivery.members) {
            if (member.key == "runtimeGraph") replace_urls(member.value, paths);
        }
    }
    std::string text;
    json::write_compact(text, delivery);
    return text;
}

}  // namespace torva::content
