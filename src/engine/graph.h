// The compiled behaviour graph: what a delivery becomes once it has passed
// every check. It never changes after the load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace torva::engine {

// What an input holds and what a condition compares with.
using InputValue = std::variant<bool, double>;

inline double as_number(const InputValue& v) noexcept {
    if (const bool* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    return std::get<double>(v);
}

// Zero is the number 0 of either sign, or false.
inline bool is_zero(const InputValue& v) noexcept { return as_number(v) == 0.0; }

enum class Op : std::uint8_t { Eq, Ne, Gt, Lt, Ge, Le };

struct Condition {
    std::string key;  // exactly as written; condition keys are never resolved
    Op op = Op::Eq;
    InputValue value = true;
};

using ConditionGroup = std::vector<Condition>;

enum class SoundKind : std::uint8_t { None, Once, Looping };

struct Edge {
    std::string id;
    std::size_t target = 0;
    std::vector<ConditionGroup> groups;  // any group may hold; none = unconditional
    std::optional<std::size_t> source;   // absent for an any-state edge
    std::optional<std::string> speed_input;
    double duration = 0.0;  // seconds at speed 1
    double speed = 1.0;
    double priority = 0.0;
    bool is_loop = false;
    bool has_clip = false;
    SoundKind sound = SoundKind::None;
    std::uint64_t nominal_ms = 0;  // length at the static speed; breaks routing ties

    bool is_any_state() const noexcept { return !source.has_value(); }
    bool is_transition() const noexcept { return source.has_value() && !is_loop; }
    bool is_conditional() const noexcept { return !groups.empty(); }
};

struct DeclaredInput {
    std::string type;
    InputValue value;  // the default
};

// Per-node lists the run-time consults on every decision, worked out once.
struct NodeLinks {
    std::vector<std::size_t> loops;                // loop edges with a clip, edge order
    std::vector<std::size_t> unconditional_loops;  // the same, unconditional only
    std::optional<std::size_t> default_loop;       // first unconditional loop, else the first loop
    std::vector<std::size_t> transitions;          // leaving transitions, best first
    std::vector<std::size_t> clip_transitions;     // leaving transitions with a clip, edge order
    std::vector<std::size_t> preload_transitions;  // the same, best first
    std::vector<std::size_t> clip_arrivals;        // transitions with a clip that enter the node
    std::vector<std::uint64_t> node_time_offsets;  // moments after entry when its own node-time conditions may flip, ascending
};

// Best first: the higher priority, then the earlier edge.
inline bool ranks_before(const Edge& a, std::size_t a_index, const Edge& b, std::size_t b_index) noexcept {
    if (a.priority != b.priority) return a.priority > b.priority;
    return a_index < b_index;
}

struct Graph {
    std::vector<std::string> nodes;
    std::unordered_map<std::string, std::size_t> node_index;
    std::size_t initial_node = 0;
    std::vector<Edge> edges;
    std::unordered_map<std::string, std::size_t> edge_index;
    std::unordered_map<std::string, DeclaredInput> inputs;
    std::unordered_set<std::string> number_inputs;
    // Kept once for all nodes rather than copied into each node's lists, so
    // that a load stays linear in the document's size.
    std::vector<std::size_t> conditional_any_state;   // best first
    std::vector<std::uint64_t> any_state_offsets;     // node-time moments of any-state edges, ascending
    std::vector<NodeLinks> links;                     // one per node

    const DeclaredInput* declared(const std::string& name) const {
        const auto it = inputs.find(name);
        return it == inputs.end() ? nullptr : &it->second;
    }
};

}  // namespace torva::engine
