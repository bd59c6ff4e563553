// The records of the delivery document, as the engine reads them.
//
// Only the keys the engine relies on are kept; the fetcher and the clip
// catalogue read their own keys from the same text with a generic reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace torva::engine {

// First pass: only what decides whether the rest of the text is ours to read.
struct WireVersions {
    std::optional<double> delivery_schema_version;  // a non-number reads as absent
    std::optional<double> player_contract;          // a non-number is ignored
    // `requires` entries in order; an entry that is not a string is kept as
    // absent. A single non-array value counts as one such entry.
    std::vector<std::optional<std::string>> requires_list;
    std::optional<double> runtime_graph_schema_version;  // the last occurrence counts
};

// One size of `variants`.
struct WireFiles {
    std::optional<std::string> av1;
    std::optional<std::string> webm;
    std::optional<std::string> hevc;
    std::optional<std::string> stacked;

    // Whether one of them is present (an empty URL still names a file).
    bool names_a_file() const { return av1 || webm || hevc || stacked; }
};

// The single files of an edge, and its sizes.
struct WireVideos : WireFiles {
    std::vector<std::pair<std::string, WireFiles>> variants;  // a later size of the same name replaces an earlier one
};

struct WireSound {
    std::optional<std::string> url;
    bool loop = false;
};

// `op`, `value` and `operator` are kept as written so that a wrong type
// gets the engine's own wording rather than the reader's.
struct WireCondition {
    std::string input;
    std::optional<json::Value> op;
    std::optional<json::Value> value;
    std::optional<json::Value> operator_;  // present and not null rejects the document
};

struct WireInput {
    std::string name;
    std::string type;
    json::Value default_value;  // a boolean or a number
};

struct WireNode {
    std::string id;
};

struct WireEdge {
    std::string id;
    std::string source;
    std::string target;
    bool is_loop = false;
    double duration = 0.0;
    std::optional<double> speed;
    std::optional<std::string> speed_input;
    std::optional<double> priority;
    std::optional<std::vector<WireCondition>> conditions;
    std::optional<std::vector<std::vector<WireCondition>>> condition_groups;
    std::optional<WireVideos> videos;
    std::optional<WireSound> sound;
};

struct WireGraph {
    std::string initial_node;
    std::vector<WireNode> nodes;
    std::vector<WireEdge> edges;
    std::vector<WireInput> inputs;
};

struct WireDelivery {
    WireGraph runtime_graph;
};

// The media a delivery names, for the store that keeps its files. Unlike
// `read_delivery` this reading refuses only a graph without its node and
// edge lists or ids: a media member of another type counts as absent, so the
// files a delivery does name are kept even where the engine refuses a part of
// it, and every size under `variants` counts, in order, a repeated name too.
struct WireMediaEdge {
    std::optional<WireVideos> videos;
    std::optional<WireSound> sound;
};

struct WireMediaNode {
    std::optional<std::string> transparent_thumbnail_url;
};

struct WireMedia {
    std::vector<WireMediaEdge> edges;
    std::vector<WireMediaNode> nodes;
};

// Fails with "no runtimeGraph", "runtimeGraph has no nodes", "runtimeGraph
// has no edges", "a node has no id" or "an edge has no id".
Result<WireMedia> read_media(const json::Value& document);

// Both return the reader's own wording of the first problem, with its line
// and column.
Result<WireVersions> read_versions(const json::Value& document);
Result<WireDelivery> read_delivery(const json::Value& document);

// Whether the videos name at least one file (an empty URL still names one).
bool has_any_file(const std::optional<WireVideos>& videos);

}  // namespace torva::engine
