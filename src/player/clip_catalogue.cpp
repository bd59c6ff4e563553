/*
 * Turns a delivery's JSON into lookup tables of edges and node stills, and picks the file to load
 * for a drawing size. read walks the graph once, and the small readers above it treat a missing or
 * wrongly typed value as absent, so one bad entry does not spoil the others. Afterwards the tables
 * change only through take_media_of, which copies media sources from a newer catalogue and leaves
 * the behaviour of each edge alone.
 */
#include "player/clip_catalogue.h"

#include <algorithm>
#include <cmath>

namespace torva::player {

namespace {

const json::Value* member(const json::Value& object, std::string_view key) {
    return object.is_object() ? object.find(key) : nullptr;
}

// Goes through member, so a value that is not an object gives nothing instead of being searched.
std::optional<std::string> string_at(const json::Value& object, std::string_view key) {
    const json::Value* value = member(object, key);
    if (value && value->is_string()) return value->text;
    return std::nullopt;
}

// A size is named by its pixels ("256", or "256px"); a name that starts with
// no number is no size this player can choose by.
std::optional<std::uint32_t> size_of(std::string_view name) {
    // Capping after each digit keeps the product far inside 64 bits, so a very long number ends at
    // UINT32_MAX instead of wrapping round to a small size. "256px" stops at the p and gives 256.
    std::uint64_t size = 0;
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
        size = std::min<std::uint64_t>(size * 10 + static_cast<std::uint64_t>(name[digits] - '0'), UINT32_MAX);
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return static_cast<std::uint32_t>(size);
}

// Both forms are read whenever present; choose_file prefers the sizes and falls back on the single
// file. A size without a usable name or "av1" string is skipped before the erase, so it cannot
// remove a good one.
void read_videos(const json::Value& videos, ClipEntry& entry) {
    entry.variants.clear();
    entry.single.reset();
    if (const json::Value* variants = member(videos, "variants"); variants && variants->is_object()) {
        for (const json::Member& size : variants->members) {
            const auto pixels = size_of(size.key);
            auto source = string_at(size.value, "av1");
            if (!pixels || !source) continue;
            // A later size of the same name replaces an earlier one.
            std::erase_if(entry.variants, [&](const auto& v) { return v.first == *pixels; });
            entry.variants.emplace_back(*pixels, std::move(*source));
        }
        // choose_file takes the first size that is large enough and otherwise the last, so it
        // depends on this ascending order.
        std::stable_sort(entry.variants.begin(), entry.variants.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    entry.single = string_at(videos, "av1");
}

// A sound without a url counts as no sound. Looping needs a literal true, and the volume stays at
// 1 unless a number is given, which is clamped: 1.5 becomes 1.
std::optional<EdgeSound> read_sound(const json::Value& edge) {
    const json::Value* sound = member(edge, "sound");
    if (!sound) return std::nullopt;
    auto url = string_at(*sound, "url");
    if (!url) return std::nullopt;
    EdgeSound out{std::move(*url)};
    const json::Value* loop = member(*sound, "loop");
    out.loop = loop && loop->is_bool() && loop->boolean;
    const json::Value* volume = member(*sound, "volume");
    if (volume && volume->is_number()) out.volume = static_cast<float>(std::clamp(volume->as_double(), 0.0, 1.0));
    return out;
}

}  // namespace

ClipCatalogue ClipCatalogue::read(const json::Value& document) {
    ClipCatalogue catalogue;
    const json::Value* graph = member(document, "runtimeGraph");
    if (!graph || !graph->is_object()) return catalogue;
    const json::Value* auto_play = graph->find("autoPlay");
    // Only an explicit false turns this off; a missing value or another type leaves it on.
    catalogue.auto_play_ = !(auto_play && auto_play->is_bool() && !auto_play->boolean);
    if (const json::Value* edges = graph->find("edges"); edges && edges->is_array()) {
        for (const json::Value& edge : edges->items) {
            auto id = string_at(edge, "id");
            // The id is the key for every later lookup, so an edge without one cannot be kept.
            if (!id) continue;
            ClipEntry entry;
            if (const json::Value* videos = member(edge, "videos")) read_videos(*videos, entry);
            const json::Value* is_loop = member(edge, "isLoop");
            entry.is_loop = is_loop && is_loop->is_bool() && is_loop->boolean;
            const json::Value* duration = member(edge, "duration");
            if (duration && duration->is_number()) entry.duration = duration->as_double();
            const json::Value* has_audio = member(edge, "hasAudio");
            entry.has_audio = has_audio && has_audio->is_bool() && has_audio->boolean;
            if (const json::Value* movement = member(edge, "movement"); movement && !movement->is_null())
                entry.movement = *movement;
            entry.sound = read_sound(edge);
            // A repeated id replaces the whole earlier entry; nothing is merged.
            catalogue.edges_.insert_or_assign(std::move(*id), std::move(entry));
        }
    }
    if (const json::Value* nodes = graph->find("nodes"); nodes && nodes->is_array()) {
        for (const json::Value& node : nodes->items) {
            auto id = string_at(node, "id");
            auto still = string_at(node, "transparentThumbnailUrl");
            // A node without a still gets no entry, so still() returns null for it as for an
            // unknown node.
            if (id && still) catalogue.stills_.insert_or_assign(std::move(*id), std::move(*still));
        }
    }
    return catalogue;
}

// The pointer refers into the map: it must not be kept once the catalogue is replaced or
// destroyed.
const ClipEntry* ClipCatalogue::edge(const std::string& id) const {
    const auto found = edges_.find(id);
    return found == edges_.end() ? nullptr : &found->second;
}

const std::string* ClipCatalogue::still(const std::string& node) const {
    const auto found = stills_.find(node);
    return found == stills_.end() ? nullptr : &found->second;
}

// With sizes 256, 512 and 1024, a 300 by 400 drawing has side 400 and gets 512, while a side of
// 2000 gets 1024, the largest there is.
std::optional<std::string> ClipCatalogue::choose_file(const std::string& id, std::uint32_t width,
                                                      std::uint32_t height) const {
    const ClipEntry* entry = edge(id);
    if (!entry) return std::nullopt;
    if (!entry->variants.empty()) {
        const std::uint32_t side = std::max(width, height);
        for (const auto& [size, source] : entry->variants)
            if (size >= side) return source;
        return entry->variants.back().second;
    }
    return entry->single;
}

// Walks this catalogue's own entries, so edges and nodes known only to the fresh one are not
// added, and those it lacks keep their old sources.
void ClipCatalogue::take_media_of(const ClipCatalogue& fresh) {
    for (auto& [id, entry] : edges_) {
        const ClipEntry* other = fresh.edge(id);
        if (!other) continue;
        // Sizes and single file are replaced together, even by empty values, so choose_file never
        // mixes old and new sources.
        entry.variants = other->variants;
        entry.single = other->single;
        // Only the source is taken; loop and volume stay as first read.
        if (entry.sound && other->sound) entry.sound->source = other->sound->source;
    }
    for (auto& [node, still] : stills_) {
        if (const std::string* other = fresh.still(node)) still = *other;
    }
}

}  // namespace torva::player
