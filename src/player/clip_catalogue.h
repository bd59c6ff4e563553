// What the player needs to know about each clip beyond the engine's graph,
// read from the same delivery document: the files of every size, whether it
// loops, its length, its own sound, its movement, the nodes' stills, and
// whether the character may start by itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/json.h"

namespace torva::player {

struct EdgeSound {
    std::string source;
    bool loop = false;
    float volume = 1.0f;  // clamped to 0..1
};

struct ClipEntry {
    std::vector<std::pair<std::uint32_t, std::string>> variants;  // (size, source), smallest first
    std::optional<std::string> single;                            // the file when there are no sizes
    bool is_loop = false;
    double duration = 0.0;  // seconds at speed 1
    bool has_audio = false;
    std::optional<json::Value> movement;  // absent when null
    std::optional<EdgeSound> sound;

    bool same_files(const ClipEntry& other) const { return variants == other.variants && single == other.single; }
};

class ClipCatalogue {
public:
    // Never fails: what is missing or of another type is simply not there.
    static ClipCatalogue read(const json::Value& document);

    const ClipEntry* edge(const std::string& id) const;
    const std::string* still(const std::string& node) const;
    bool auto_play() const noexcept { return auto_play_; }

    // The first size at least as large as the larger side of the drawing,
    // else the largest; without sizes the single file; else none.
    std::optional<std::string> choose_file(const std::string& edge, std::uint32_t width, std::uint32_t height) const;

    // A fresh answer of the same release: every edge known to both takes the
    // new files and sound source, and every node the new still.
    void take_media_of(const ClipCatalogue& fresh);

private:
    std::unordered_map<std::string, ClipEntry> edges_;
    std::unordered_map<std::string, std::string> stills_;
    bool auto_play_ = true;
};

}  // namespace torva::player
