// Reading the delivery records from the JSON tree.
//
// The wording follows the common reader style ("missing field `x`",
// "duplicate field `x`", "invalid type: ..., expected ...") so that a maker
// sees the same kind of message for every structural problem, always with
// the line and column where it is.
#include <algorithm>

#include "core/json_record.h"
#include "engine/delivery.h"

namespace torva::engine {
namespace {

using json::MemberReader;
using json::Problem;

using json::bool_into;
using json::number_into;
using json::optional_bool_into;
using json::optional_number_into;
using json::optional_text_into;
using json::read_record;
using json::text_into;
using json::type_error;

// Copies the value whatever its type, null included, so a member written as null leaves `out`
// engaged with a null value, unlike one that is absent. The reader holds a reference to `out`,
// which must outlive it.
MemberReader any_into(std::optional<json::Value>& out) {
    return [&out](const json::Value& v) -> Problem {
        out = v;
        return std::nullopt;
    };
}

// Stops at the first item that fails and returns its problem; the items read before it stay in
// `out`, so a caller must not use the list after a failure.
template <class T, class ReadItem>
Problem read_sequence(const json::Value& v, std::vector<T>& out, ReadItem read_item) {
    if (!v.is_array()) return type_error(v, "a sequence");
    out.clear();
    out.reserve(v.items.size());
    for (const json::Value& item : v.items) {
        // A fresh record for each item, so members left out of one item keep their defaults
        // instead of taking values from the item before.
        T record{};
        if (Problem e = read_item(item, record)) return e;
        out.push_back(std::move(record));
    }
    return std::nullopt;
}

Problem read_files(const json::Value& v, WireFiles& out) {
    return read_record(v, "struct WireFiles",
                       {{"av1", false, optional_text_into(out.av1)},
                        {"webm", false, optional_text_into(out.webm)},
                        {"hevc", false, optional_text_into(out.hevc)},
                        {"stacked", false, optional_text_into(out.stacked)}});
}

// Null counts as no sizes. One unreadable size refuses the whole map, whereas media_of_edge keeps
// what it can.
Problem read_sizes(const json::Value& v, std::vector<std::pair<std::string, WireFiles>>& out) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_object()) return type_error(v, "a map of sizes");
    for (const json::Member& m : v.members) {
        WireFiles files;
        if (Problem e = read_files(m.value, files)) return e;
        bool replaced = false;
        for (auto& [name, existing] : out) {
            if (name == m.key) {
                // The later entry replaces the files as a whole but keeps the earlier position.
                // Sizes "s", "l", "s" end as "s" (the second one's files), then "l"; a format
                // named only by the first "s" is gone, not merged.
                existing = files;
                replaced = true;
            }
        }
        if (!replaced) out.emplace_back(m.key, std::move(files));
    }
    return std::nullopt;
}

// The four single files land in the WireFiles base of `out`, and the sizes go to its own
// `variants`.
Problem read_videos(const json::Value& v, WireVideos& out) {
    return read_record(v, "struct WireVideos",
                       {{"av1", false, optional_text_into(out.av1)},
                        {"webm", false, optional_text_into(out.webm)},
                        {"hevc", false, optional_text_into(out.hevc)},
                        {"stacked", false, optional_text_into(out.stacked)},
                        {"variants", false, [&out](const json::Value& x) { return read_sizes(x, out.variants); }}});
}

Problem read_sound(const json::Value& v, WireSound& out) {
    return read_record(v, "struct WireSound",
                       {{"url", false, optional_text_into(out.url)}, {"loop", false, optional_bool_into(out.loop)}});
}

// Only `input` gets a type here. The other three are stored raw, so a wrong type in them passes
// this reading and is left for later checks.
Problem read_condition(const json::Value& v, WireCondition& out) {
    return read_record(v, "struct WireCondition",
                       {{"input", true, text_into(out.input)},
                        {"op", false, any_into(out.op)},
                        {"value", false, any_into(out.value)},
                        {"operator", false, any_into(out.operator_)}});
}

// Gives a whole list of conditions the shape of an item reader, which lets read_edge pass it to
// read_sequence again for the nested lists of `conditionGroups`.
Problem read_conditions(const json::Value& v, std::vector<WireCondition>& out) {
    return read_sequence(v, out, read_condition);
}

// The members marked true are those whose fields in WireEdge are not optional. Source and target
// stay plain text here; nothing checks that such nodes exist.
Problem read_edge(const json::Value& v, WireEdge& out) {
    return read_record(
        v, "struct WireEdge",
        {{"id", true, text_into(out.id)},
         {"source", true, text_into(out.source)},
         {"target", true, text_into(out.target)},
         {"isLoop", true, bool_into(out.is_loop)},
         {"duration", true, number_into(out.duration)},
         {"speed", false, optional_number_into(out.speed)},
         {"speedInput", false, optional_text_into(out.speed_input)},
         {"priority", false, optional_number_into(out.priority)},
         {"conditions", false,
          [&out](const json::Value& x) -> Problem {
              // Null returns before emplace, so the optional stays empty as if the member were
              // absent. An empty array does reach emplace and gives a present, empty list.
              if (x.is_null()) return std::nullopt;
              return read_conditions(x, out.conditions.emplace());
          }},
         {"conditionGroups", false,
          [&out](const json::Value& x) -> Problem {
              if (x.is_null()) return std::nullopt;
              // The outer list holds groups and each inner list one group's conditions: [[a, b],
              // [c]] gives two groups, of two conditions and one.
              return read_sequence(x, out.condition_groups.emplace(), read_conditions);
          }},
         {"videos", false,
          [&out](const json::Value& x) -> Problem {
              if (x.is_null()) return std::nullopt;
              // The optional is engaged before its content is read, so a failure leaves it half
              // filled; read_delivery then returns the failure and drops the whole record.
              return read_videos(x, out.videos.emplace());
          }},
         {"sound", false, [&out](const json::Value& x) -> Problem {
              if (x.is_null()) return std::nullopt;
              return read_sound(x, out.sound.emplace());
          }}});
}

Problem read_node(const json::Value& v, WireNode& out) {
    return read_record(v, "struct WireNode", {{"id", true, text_into(out.id)}});
}

Problem read_input(const json::Value& v, WireInput& out) {
    return read_record(v, "struct WireInput",
                       {{"name", true, text_into(out.name)},
                        {"type", true, text_into(out.type)},
                        {"default", true, [&out](const json::Value& x) -> Problem {
                             // Null and text are refused here. Whether the value agrees with the
                             // declared `type` is not compared at this step.
                             if (!x.is_bool() && !x.is_number()) return type_error(x, "a boolean or a number");
                             out.default_value = x;
                             return std::nullopt;
                         }}});
}

Problem read_graph(const json::Value& v, WireGraph& out) {
    return read_record(
        v, "struct WireGraph",
        {{"initialNode", true, text_into(out.initial_node)},
         {"nodes", true, [&out](const json::Value& x) { return read_sequence(x, out.nodes, read_node); }},
         {"edges", true, [&out](const json::Value& x) { return read_sequence(x, out.edges, read_edge); }},
         {"inputs", false, [&out](const json::Value& x) -> Problem {
              // Null leaves the list empty, the same result as an absent member, since `inputs` is
              // a plain vector and not an optional.
              if (x.is_null()) return std::nullopt;
              return read_sequence(x, out.inputs, read_input);
          }}});
}

// The media reading's own shapes: a value of another type is absent.
std::optional<std::string> text_or_absent(const json::Value& object, std::string_view key) {
    // Looks members up only in an object; any other value gives a null pointer and so an absent
    // text. Callers may therefore pass a value of any type.
    const json::Value* value = object.is_object() ? object.find(key) : nullptr;
    if (!value || !value->is_string()) return std::nullopt;
    return value->text;
}

// The values fill WireFiles by position, so their order must follow its declaration: av1, webm,
// hevc, stacked. A value that is not an object gives four absent files.
WireFiles files_or_absent(const json::Value& object) {
    return {text_or_absent(object, "av1"), text_or_absent(object, "webm"), text_or_absent(object, "hevc"),
            text_or_absent(object, "stacked")};
}

// Never fails: what does not fit is left absent. It calls `find` on the edge directly, relying on
// read_media having checked that each edge is an object with a text id.
WireMediaEdge media_of_edge(const json::Value& edge) {
    WireMediaEdge out;
    if (const json::Value* videos = edge.find("videos"); videos && videos->is_object()) {
        WireVideos& read = out.videos.emplace();
        // Assigns only the base part, the four single files, and leaves `variants` to be filled
        // below.
        static_cast<WireFiles&>(read) = files_or_absent(*videos);
        if (const json::Value* sizes = videos->find("variants"); sizes && sizes->is_object())
            for (const json::Member& size : sizes->members) read.variants.emplace_back(size.key, files_or_absent(size.value));
    }
    if (const json::Value* sound = edge.find("sound"); sound && sound->is_object()) {
        const json::Value* loop = sound->find("loop");
        // Only a JSON true sets the loop flag; 1 or "true" reads as false. The sound is kept even
        // when its url is absent.
        out.sound = WireSound{text_or_absent(*sound, "url"), loop && loop->is_bool() && loop->boolean};
    }
    return out;
}

// An empty string still counts as an id; a missing or non-text one does not, nor does an item that
// is not an object.
bool has_text_id(const json::Value& item) { return text_or_absent(item, "id").has_value(); }

std::optional<double> number_or_absent(const json::Value& v) {
    if (!v.is_number()) return std::nullopt;
    return v.as_double();
}

}  // namespace

// The member readers below never report a problem, so a version of the wrong type is stored as
// absent and only what read_record itself finds can fail this pass.
Result<WireVersions> read_versions(const json::Value& document) {
    WireVersions out;
    const Problem e = read_record(
        document, "struct WireVersions",
        {{"deliverySchemaVersion", false,
          [&out](const json::Value& x) -> Problem {
              out.delivery_schema_version = number_or_absent(x);
              return std::nullopt;
          }},
         {"playerContract", false,
          [&out](const json::Value& x) -> Problem {
              out.player_contract = number_or_absent(x);
              return std::nullopt;
          }},
         {"requires", false,
          [&out](const json::Value& x) -> Problem {
              if (x.is_null()) return std::nullopt;
              if (!x.is_array()) {
                  // A lone value becomes one absent entry even when it is text, so "requires": "a"
                  // does not read as ["a"]. The list is left non-empty, which keeps it distinct
                  // from having no requirements.
                  out.requires_list.emplace_back();
                  return std::nullopt;
              }
              // Each item adds exactly one entry, so positions and count are kept: ["a", 3] gives
              // "a" and an absent entry.
              for (const json::Value& item : x.items) {
                  if (item.is_string())
                      out.requires_list.emplace_back(item.text);
                  else
                      out.requires_list.emplace_back();
              }
              return std::nullopt;
          }},
         {"runtimeGraph", false, [&out](const json::Value& x) -> Problem {
              // A graph of another type is passed over, leaving its version absent. Among repeats
              // a later non-number also wins: 2 followed by "x" ends as absent.
              if (!x.is_object()) return std::nullopt;
              // Repeats of the graph version are tolerated: the last one counts.
              for (const json::Member& m : x.members)
                  if (m.key == "runtimeGraphSchemaVersion") out.runtime_graph_schema_version = number_or_absent(m.value);
              return std::nullopt;
          }}});
    if (e) return fail(e->located());
    return out;
}

// A problem at any depth comes back through the nested readers to here, and the partly filled
// record is dropped, so a caller gets either a complete delivery or a message.
Result<WireDelivery> read_delivery(const json::Value& document) {
    WireDelivery out;
    const Problem e = read_record(document, "struct WireDelivery",
                                    {{"runtimeGraph", true, [&out](const json::Value& x) {
                                          return read_graph(x, out.runtime_graph);
                                      }}});
    if (e) return fail(e->located());
    return out;
}

// Checks run in a fixed order and the first failure is returned: the graph, its node list, its
// edge list, node ids, then edge ids. Empty lists pass.
Result<WireMedia> read_media(const json::Value& document) {
    const json::Value* graph = document.is_object() ? document.find("runtimeGraph") : nullptr;
    if (!graph || !graph->is_object()) return fail("no runtimeGraph");
    const json::Value* nodes = graph->find("nodes");
    if (!nodes || !nodes->is_array()) return fail("runtimeGraph has no nodes");
    const json::Value* edges = graph->find("edges");
    if (!edges || !edges->is_array()) return fail("runtimeGraph has no edges");
    // Both id checks must come before the loops below, because media_of_edge looks members up
    // without testing that the edge is an object.
    if (!std::all_of(nodes->items.begin(), nodes->items.end(), has_text_id)) return fail("a node has no id");
    if (!std::all_of(edges->items.begin(), edges->items.end(), has_text_id)) return fail("an edge has no id");
    WireMedia out;
    // Each edge and node gets a record even when it names no media, so a record's position matches
    // the item's position in the document.
    for (const json::Value& edge : edges->items) out.edges.push_back(media_of_edge(edge));
    for (const json::Value& node : nodes->items)
        out.nodes.push_back(WireMediaNode{text_or_absent(node, "transparentThumbnailUrl")});
    return out;
}

// Looks at the single files first, then at each size. Videos with no single file but one size
// naming a webm give true; sizes that name no file give false.
bool has_any_file(const std::optional<WireVideos>& videos) {
    if (!videos) return false;
    if (videos->names_a_file()) return true;
    for (const auto& [name, files] : videos->variants)
        if (files.names_a_file()) return true;
    return false;
}

}  // namespace torva::engine
