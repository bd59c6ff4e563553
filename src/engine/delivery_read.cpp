// Reading the delivery records from the JSON tree.
//
// The wording follows the common reader style ("missing field `x`",
// "duplicate field `x`", "invalid type: ..., expected ...") so that a maker
// sees the same kind of message for every structural problem, always with
// the line and column where it is.
#include <array>
#include <functional>
#include <initializer_list>

#include "engine/delivery.h"

namespace torva::engine {
namespace {

using ReadError = std::optional<std::string>;
using Reader = std::function<ReadError(const json::Value&)>;

struct Field {
    std::string_view key;
    bool required;
    Reader read;
};

// A wrong scalar is reported where it ends, a wrong container where it starts,
// as a streaming reader would see them.
json::Position where(const json::Value& v) { return v.is_object() || v.is_array() ? v.start : v.end; }

std::string type_error(const json::Value& v, std::string_view expected) {
    return json::located(json::invalid_type(v, expected), where(v));
}

std::string duplicate(const json::Member& m) {
    return json::located("duplicate field `" + m.key + "`", m.key_start);
}

// Members are read in document order and the first problem wins; missing
// fields are named only once the whole object is read, in declaration order.
ReadError read_record(const json::Value& v, std::string_view expected, std::initializer_list<Field> fields) {
    if (!v.is_object()) return type_error(v, expected);
    std::array<bool, 16> seen{};
    for (const json::Member& m : v.members) {
        std::size_t i = 0;
        for (const Field& f : fields) {
            if (f.key == m.key) break;
            ++i;
        }
        if (i == fields.size()) continue;
        if (seen[i]) return duplicate(m);
        seen[i] = true;
        if (ReadError e = (fields.begin() + i)->read(m.value)) return e;
    }
    std::size_t i = 0;
    for (const Field& f : fields) {
        if (f.required && !seen[i]) return json::located("missing field `" + std::string(f.key) + "`", v.end);
        ++i;
    }
    return std::nullopt;
}

Reader string_into(std::string& out) {
    return [&out](const json::Value& v) -> ReadError {
        if (!v.is_string()) return type_error(v, "a string");
        out = v.text;
        return std::nullopt;
    };
}

Reader optional_string_into(std::optional<std::string>& out) {
    return [&out](const json::Value& v) -> ReadError {
        if (v.is_null()) return std::nullopt;
        if (!v.is_string()) return type_error(v, "a string");
        out = v.text;
        return std::nullopt;
    };
}

Reader bool_into(bool& out) {
    return [&out](const json::Value& v) -> ReadError {
        if (!v.is_bool()) return type_error(v, "a boolean");
        out = v.boolean;
        return std::nullopt;
    };
}

Reader optional_bool_into(bool& out) {
    return [&out](const json::Value& v) -> ReadError {
        if (v.is_null()) return std::nullopt;
        return bool_into(out)(v);
    };
}

Reader number_into(double& out) {
    return [&out](const json::Value& v) -> ReadError {
        if (!v.is_number()) return type_error(v, "f64");
        out = v.as_double();
        return std::nullopt;
    };
}

Reader optional_number_into(std::optional<double>& out) {
    return [&out](const json::Value& v) -> ReadError {
        if (v.is_null()) return std::nullopt;
        if (!v.is_number()) return type_error(v, "f64");
        out = v.as_double();
        return std::nullopt;
    };
}

Reader any_into(std::optional<json::Value>& out) {
    return [&out](const json::Value& v) -> ReadError {
        out = v;
        return std::nullopt;
    };
}

template <class T, class ReadItem>
ReadError read_sequence(const json::Value& v, std::vector<T>& out, ReadItem read_item) {
    if (!v.is_array()) return type_error(v, "a sequence");
    out.clear();
    out.reserve(v.items.size());
    for (const json::Value& item : v.items) {
        T record{};
        if (ReadError e = read_item(item, record)) return e;
        out.push_back(std::move(record));
    }
    return std::nullopt;
}

ReadError read_files(const json::Value& v, WireFiles& out) {
    return read_record(v, "struct WireFiles",
                       {{"av1", false, optional_string_into(out.av1)},
                        {"webm", false, optional_string_into(out.webm)},
                        {"hevc", false, optional_string_into(out.hevc)},
                        {"stacked", false, optional_string_into(out.stacked)}});
}

ReadError read_sizes(const json::Value& v, std::vector<std::pair<std::string, WireFiles>>& out) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_object()) return type_error(v, "a map of sizes");
    for (const json::Member& m : v.members) {
        WireFiles files;
        if (ReadError e = read_files(m.value, files)) return e;
        bool replaced = false;
        for (auto& [name, existing] : out) {
            if (name == m.key) {
                existing = files;
                replaced = true;
            }
        }
        if (!replaced) out.emplace_back(m.key, std::move(files));
    }
    return std::nullopt;
}

ReadError read_videos(const json::Value& v, WireVideos& out) {
    return read_record(v, "struct WireVideos",
                       {{"av1", false, optional_string_into(out.av1)},
                        {"webm", false, optional_string_into(out.webm)},
                        {"hevc", false, optional_string_into(out.hevc)},
                        {"stacked", false, optional_string_into(out.stacked)},
                        {"variants", false, [&out](const json::Value& x) { return read_sizes(x, out.variants); }}});
}

ReadError read_sound(const json::Value& v, WireSound& out) {
    return read_record(v, "struct WireSound",
                       {{"url", false, optional_string_into(out.url)}, {"loop", false, optional_bool_into(out.loop)}});
}

ReadError read_condition(const json::Value& v, WireCondition& out) {
    return read_record(v, "struct WireCondition",
                       {{"input", true, string_into(out.input)},
                        {"op", false, any_into(out.op)},
                        {"value", false, any_into(out.value)},
                        {"operator", false, any_into(out.operator_)}});
}

ReadError read_conditions(const json::Value& v, std::vector<WireCondition>& out) {
    return read_sequence(v, out, read_condition);
}

ReadError read_edge(const json::Value& v, WireEdge& out) {
    return read_record(
        v, "struct WireEdge",
        {{"id", true, string_into(out.id)},
         {"source", true, string_into(out.source)},
         {"target", true, string_into(out.target)},
         {"isLoop", true, bool_into(out.is_loop)},
         {"duration", true, number_into(out.duration)},
         {"speed", false, optional_number_into(out.speed)},
         {"speedInput", false, optional_string_into(out.speed_input)},
         {"priority", false, optional_number_into(out.priority)},
         {"conditions", false,
          [&out](const json::Value& x) -> ReadError {
              if (x.is_null()) return std::nullopt;
              return read_conditions(x, out.conditions.emplace());
          }},
         {"conditionGroups", false,
          [&out](const json::Value& x) -> ReadError {
              if (x.is_null()) return std::nullopt;
              return read_sequence(x, out.condition_groups.emplace(), read_conditions);
          }},
         {"videos", false,
          [&out](const json::Value& x) -> ReadError {
              if (x.is_null()) return std::nullopt;
              return read_videos(x, out.videos.emplace());
          }},
         {"sound", false, [&out](const json::Value& x) -> ReadError {
              if (x.is_null()) return std::nullopt;
              return read_sound(x, out.sound.emplace());
          }}});
}

ReadError read_node(const json::Value& v, WireNode& out) {
    return read_record(v, "struct WireNode", {{"id", true, string_into(out.id)}});
}

ReadError read_input(const json::Value& v, WireInput& out) {
    return read_record(v, "struct WireInput",
                       {{"name", true, string_into(out.name)},
                        {"type", true, string_into(out.type)},
                        {"default", true, [&out](const json::Value& x) -> ReadError {
                             if (!x.is_bool() && !x.is_number()) return type_error(x, "a boolean or a number");
                             out.default_value = x;
                             return std::nullopt;
                         }}});
}

ReadError read_graph(const json::Value& v, WireGraph& out) {
    return read_record(
        v, "struct WireGraph",
        {{"initialNode", true, string_into(out.initial_node)},
         {"nodes", true, [&out](const json::Value& x) { return read_sequence(x, out.nodes, read_node); }},
         {"edges", true, [&out](const json::Value& x) { return read_sequence(x, out.edges, read_edge); }},
         {"inputs", false, [&out](const json::Value& x) -> ReadError {
              if (x.is_null()) return std::nullopt;
              return read_sequence(x, out.inputs, read_input);
          }}});
}

std::optional<double> number_or_absent(const json::Value& v) {
    if (!v.is_number()) return std::nullopt;
    return v.as_double();
}

}  // namespace

Result<WireVersions> read_versions(const json::Value& document) {
    WireVersions out;
    const ReadError e = read_record(
        document, "struct WireVersions",
        {{"deliverySchemaVersion", false,
          [&out](const json::Value& x) -> ReadError {
              out.delivery_schema_version = number_or_absent(x);
              return std::nullopt;
          }},
         {"playerContract", false,
          [&out](const json::Value& x) -> ReadError {
              out.player_contract = number_or_absent(x);
              return std::nullopt;
          }},
         {"requires", false,
          [&out](const json::Value& x) -> ReadError {
              if (x.is_null()) return std::nullopt;
              if (!x.is_array()) {
                  out.requires_list.emplace_back();
                  return std::nullopt;
              }
              for (const json::Value& item : x.items) {
                  if (item.is_string())
                      out.requires_list.emplace_back(item.text);
                  else
                      out.requires_list.emplace_back();
              }
              return std::nullopt;
          }},
         {"runtimeGraph", false, [&out](const json::Value& x) -> ReadError {
              if (!x.is_object()) return std::nullopt;
              // Repeats of the graph version are tolerated: the last one counts.
              for (const json::Member& m : x.members)
                  if (m.key == "runtimeGraphSchemaVersion") out.runtime_graph_schema_version = number_or_absent(m.value);
              return std::nullopt;
          }}});
    if (e) return fail(*e);
    return out;
}

Result<WireDelivery> read_delivery(const json::Value& document) {
    WireDelivery out;
    const ReadError e = read_record(document, "struct WireDelivery",
                                    {{"runtimeGraph", true, [&out](const json::Value& x) {
                                          return read_graph(x, out.runtime_graph);
                                      }}});
    if (e) return fail(*e);
    return out;
}

bool has_any_file(const std::optional<WireVideos>& videos) {
    if (!videos) return false;
    if (videos->av1 || videos->webm || videos->hevc || videos->stacked) return true;
    for (const auto& [name, files] : videos->variants)
        if (files.av1 || files.webm || files.hevc || files.stacked) return true;
    return false;
}

}  // namespace torva::engine
