// The media references of a delivery: which URLs the store keeps, and the
// delivery with those URLs turned into kept paths.
#include <algorithm>
#include <map>

#include "content/kept.h"
#include "content/kept_names.h"
#include "core/text.h"
#include "core/try.h"
#include "engine/delivery.h"

namespace torva::content {

namespace {

// Walks the whole tree and changes it in place. A string is replaced only when all of it equals a
// known URL; a URL inside a longer text stays, and so do object keys.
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
    TORVA_TRY(const engine::WireMedia media, engine::read_media(delivery));
    std::vector<std::string> urls;
    // Skips absent URLs and repeats, so the list keeps the order of first appearance: a, b, a
    // gives a, b. The search is linear in the URLs taken so far.
    const auto take = [&urls](const std::optional<std::string>& url) {
        if (url && std::find(urls.begin(), urls.end(), *url) == urls.end()) urls.push_back(*url);
    };
    for (const engine::WireMediaEdge& edge : media.edges) {
        if (edge.videos) {
            take(edge.videos->av1);
            for (const auto& [size, files] : edge.videos->variants) take(files.av1);
        }
        if (edge.sound) take(edge.sound->url);
    }
    for (const engine::WireMediaNode& node : media.nodes) take(node.transparent_thumbnail_url);
    return urls;
}

std::string Kept::localize(json::Value delivery, const std::vector<std::string>& urls) const {
    std::map<std::string, std::string, std::less<>> paths;
    for (const std::string& url : urls) {
        // URLs that are not remote get no entry in the map, so they stay in the delivery as they
        // are.
        if (is_remote_url(url)) paths.emplace(url, path_to_utf8(kept_path(url)));
    }
    if (delivery.is_object()) {
        for (json::Member& member : delivery.members) {
            // Only this subtree is rewritten; the same URL under another top-level key keeps its
            // remote form. The edits touch this function's own copy, as `delivery` came in by
            // value.
            if (member.key == "runtimeGraph") replace_urls(member.value, paths);
        }
    }
    std::string text;
    json::write_compact(text, delivery);
    return text;
}

}  // namespace torva::content
