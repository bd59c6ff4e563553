// Engine::load: the two reading passes, every check in its order, and the
// tables the run-time consults.
#include <algorithm>
#include <cmath>

#include "engine/delivery.h"
#include "engine/engine.h"
#include "engine/numbers.h"

namespace torva::engine {
namespace {

Failure<EngineError> refuse(std::string code, std::string message) {
    return Failure<EngineError>{EngineError{std::move(code), std::move(message)}};
}

// Matches whole strings, so "=" or "=>" gives no operator and compile_edge refuses the graph.
std::optional<Op> parse_op(const std::string& text) {
    if (text.size() == 1) {
        if (text == ">") return Op::Gt;
        if (text == "<") return Op::Lt;
    } else if (text.size() == 2) {
        if (text == "==") return Op::Eq;
        if (text == "!=") return Op::Ne;
        if (text == ">=") return Op::Ge;
        if (text == "<=") return Op::Le;
    }
    return std::nullopt;
}

// Milliseconds after entering a node at which a node-time condition with
// this threshold may change its result.
void node_time_offsets(const Edge& e, std::vector<std::uint64_t>& out) {
    for (const ConditionGroup& group : e.groups) {
        for (const Condition& c : group) {
            if (c.key != "node::nodeTime") continue;
            const double v = as_number(c.value);
            // Two offsets cover every operator. For 1500, an equality turns true at 1500 and false
            // again at 1501, where "greater than" turns true. For 1500.5 both come to 1501, and
            // sort_offsets drops the repeat.
            for (const double offset : {std::ceil(v), std::floor(v) + 1.0}) {
                // Time in a node starts at zero, so a moment before entry cannot change anything.
                if (offset < 0.0) continue;
                // A double of 2^64 or more does not fit the integer type and converting it would
                // be undefined, so it becomes max_ms.
                out.push_back(offset >= 18446744073709551616.0 ? max_ms : static_cast<std::uint64_t>(offset));
            }
        }
    }
}

// Best first: highest priority, then the earlier edge.
void sort_by_priority(std::vector<std::size_t>& list, const std::vector<Edge>& edges) {
    // Stability is what keeps equal priorities in edge order, because the lists are filled by
    // rising index. The comparison is sound for sorting since compile_edge has refused priorities
    // that are not finite.
    std::stable_sort(list.begin(), list.end(),
                     [&edges](std::size_t a, std::size_t b) { return edges[a].priority > edges[b].priority; });
}

// Sorting must come first: unique removes neighbouring repeats only, and earliest_deadline runs a
// binary search over the result.
void sort_offsets(std::vector<std::uint64_t>& offsets) {
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
}

// Spreads edge indices over the per-node and any-state tables in one pass, then sorts them. It
// needs the complete node and edge lists, because the tables hold positions in them.
void build_links(Graph& g) {
    // Sized up front, since an edge also writes to the entry of its target, which may come later
    // than its source.
    g.links.assign(g.nodes.size(), NodeLinks{});
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
        const Edge& e = g.edges[i];
        if (e.is_any_state()) {
            node_time_offsets(e, g.any_state_offsets);
            // An any-state edge that is not conditional joins no list, so select does not consider
            // it.
            if (e.is_conditional()) g.conditional_any_state.push_back(i);
            continue;
        }
        NodeLinks& links = g.links[*e.source];
        node_time_offsets(e, links.node_time_offsets);
        if (e.is_loop) {
            // A loop without a clip is left out of the lists altogether and cannot become the
            // default loop.
            if (!e.has_clip) continue;
            links.loops.push_back(i);
            if (!e.is_conditional()) links.unconditional_loops.push_back(i);
        } else {
            // A transition without a clip can still fire, and then moves straight to its target;
            // it is merely absent from the lists of clips.
            links.transitions.push_back(i);
            if (e.has_clip) {
                links.clip_transitions.push_back(i);
                g.links[e.target].clip_arrivals.push_back(i);
            }
        }
    }
    sort_by_priority(g.conditional_any_state, g.edges);
    sort_offsets(g.any_state_offsets);
    for (NodeLinks& links : g.links) {
        // The first unconditional loop in edge order wins, and a conditional one serves only when
        // there is no other. Loops are not sorted by priority, so their order in the delivery
        // matters.
        if (!links.unconditional_loops.empty())
            links.default_loop = links.unconditional_loops.front();
        else if (!links.loops.empty())
            links.default_loop = links.loops.front();
        sort_by_priority(links.transitions, g.edges);
        // Copied before sorting, so that clip_transitions keeps edge order.
        links.preload_transitions = links.clip_transitions;
        sort_by_priority(links.preload_transitions, g.edges);
        sort_offsets(links.node_time_offsets);
    }
}

// Checks and translates one edge, stopping at the first fault, so the order of the checks decides
// which code the caller sees. The node index and the set of number inputs must be filled before it
// is called.
Result<Edge, EngineError> compile_edge(const WireEdge& w, const Graph& g) {
    Edge e;
    e.id = w.id;

    const auto node = [&g](const std::string& id) -> std::optional<std::size_t> {
        const auto it = g.node_index.find(id);
        if (it == g.node_index.end()) return std::nullopt;
        return it->second;
    };
    const auto target = node(w.target);
    if (!target) return refuse("invalid_graph", "edge " + w.id + " names a missing node");
    e.target = *target;
    // An any-state edge keeps an empty source, and as it starts from no particular node it may not
    // call itself a loop.
    if (w.source == "*") {
        if (w.is_loop) return refuse("invalid_graph", "edge " + w.id + " isLoop disagrees");
    } else {
        const auto source = node(w.source);
        if (!source) return refuse("invalid_graph", "edge " + w.id + " names a missing node");
        // The flag must agree with the ends: true exactly when source and target are the same
        // node.
        if (w.is_loop != (*source == *target)) return refuse("invalid_graph", "edge " + w.id + " isLoop disagrees");
        e.source = *source;
    }
    e.is_loop = w.is_loop;

    e.duration = w.duration;
    e.speed = w.speed.value_or(1.0);
    e.priority = w.priority.value_or(0.0);
    // A duration of zero passes but a speed of zero does not. Refusing infinities and NaN here
    // keeps the later sorting and length sums well defined.
    if (!std::isfinite(e.duration) || e.duration < 0.0 || !std::isfinite(e.speed) || !(e.speed > 0.0) ||
        !std::isfinite(e.priority))
        return refuse("invalid_graph", "edge " + w.id + " numbers");
    if (e.priority == 0.0) e.priority = 0.0;  // no negative zero

    if (w.speed_input) {
        if (!g.number_inputs.contains(*w.speed_input)) return refuse("invalid_graph", "edge " + w.id + " speedInput");
        e.speed_input = w.speed_input;
    }

    // Holds pointers into the wire edge, which outlives this call, so both ways of writing
    // conditions can share the loop below.
    std::vector<const std::vector<WireCondition>*> groups;
    // Non-empty groups take precedence over the flat list; an empty group list falls back to it.
    if (w.condition_groups && !w.condition_groups->empty()) {
        for (const auto& group : *w.condition_groups) groups.push_back(&group);
    } else if (w.conditions) {
        groups.push_back(&*w.conditions);
    }
    for (const auto* group : groups) {
        // Empty groups are dropped, so an edge whose groups are all empty ends up with none.
        if (group->empty()) continue;
        ConditionGroup compiled;
        for (const WireCondition& c : *group) {
            // A condition that spells the field "operator" is refused, since it would otherwise be
            // read as having no operator at all; an explicit null is let through.
            if (c.operator_ && !c.operator_->is_null())
                return refuse("unknown_condition_key", "edge " + w.id + ": operator, not op");
            Condition cond;
            cond.key = c.input;
            if (c.op) {
                if (!c.op->is_string()) return refuse("unknown_operator", "edge " + w.id + ": op is not a string");
                const auto op = parse_op(c.op->text);
                if (!op) return refuse("unknown_operator", "edge " + w.id + ": " + c.op->text);
                cond.op = *op;
            }
            if (c.value) {
                if (c.value->is_bool())
                    cond.value = c.value->boolean;
                else if (c.value->is_number())
                    cond.value = c.value->as_double();
                else
                    return refuse("invalid_graph", "edge " + w.id + ": a condition value is not a boolean or a number");
            }
            compiled.push_back(std::move(cond));
        }
        e.groups.push_back(std::move(compiled));
    }

    e.has_clip = has_any_file(w.videos);
    if (w.sound && w.sound->url) e.sound = w.sound->loop ? SoundKind::Looping : SoundKind::Once;
    // Uses the edge's fixed speed; the length of a clip being played is worked out again from the
    // effective speed.
    e.nominal_ms = clip_length_ms(e.duration, e.speed);
    return e;
}

}  // namespace

// Versions are read and checked before the full reading, so a delivery of an unsupported kind is
// reported as such and not as unreadable. Nothing is handed out until the whole graph has passed.
Result<Engine, EngineError> Engine::load(std::string_view text) {
    auto tree = json::parse(text);
    if (!tree) return refuse("unreadable", tree.error().located());

    auto versions = read_versions(*tree);
    if (!versions) return refuse("unreadable", versions.error());
    if (versions->delivery_schema_version != 1.0)
        return refuse("unsupported_delivery", "deliverySchemaVersion must be 1");
    if (versions->player_contract && *versions->player_contract != 1.0)
        return refuse("unsupported_contract", "playerContract " + plain_decimal(*versions->player_contract));
    for (const auto& entry : versions->requires_list) {
        // An empty entry stands for something in the list that was not a name.
        if (!entry) return refuse("missing_feature", "requires lists something that is not a name");
        if (*entry != "any-state" && *entry != "condition-groups") return refuse("missing_feature", *entry);
    }
    if (versions->runtime_graph_schema_version != 1.0)
        return refuse("unsupported_graph", "runtimeGraphSchemaVersion must be 1");

    auto delivery = read_delivery(*tree);
    if (!delivery) return refuse("unreadable", delivery.error());
    const WireGraph& wire = delivery->runtime_graph;

    auto graph = std::make_shared<Graph>();
    Graph& g = *graph;
    g.nodes.reserve(wire.nodes.size());
    for (const WireNode& n : wire.nodes) {
        // The size before the push is the index the node is about to get; a failed emplace means
        // the id was taken.
        if (!g.node_index.emplace(n.id, g.nodes.size()).second) return refuse("invalid_graph", "duplicate node " + n.id);
        g.nodes.push_back(n.id);
    }
    const auto initial = g.node_index.find(wire.initial_node);
    if (initial == g.node_index.end()) return refuse("invalid_graph", "initialNode is not a node");
    g.initial_node = initial->second;

    // Gathered before the edges, because compile_edge checks each speed input against this set.
    for (const WireInput& in : wire.inputs)
        if (in.type == "number") g.number_inputs.insert(in.name);

    g.edges.reserve(wire.edges.size());
    for (const WireEdge& w : wire.edges) {
        if (!g.edge_index.emplace(w.id, g.edges.size()).second) return refuse("invalid_graph", "duplicate edge " + w.id);
        auto compiled = compile_edge(w, g);
        if (!compiled) return Failure<EngineError>{std::move(compiled).error()};
        g.edges.push_back(std::move(compiled).value());
    }

    for (const WireInput& in : wire.inputs) {
        InputValue value = in.default_value.is_bool() ? InputValue{in.default_value.boolean}
                                                      : InputValue{in.default_value.as_double()};
        // If a name is declared twice, the later declaration replaces the earlier.
        g.inputs.insert_or_assign(in.name, DeclaredInput{in.type, value});
    }
    build_links(g);

    Engine engine(std::move(graph));
    engine.reset_inputs();
    return engine;
}

// Sizes are read through graph_ because the parameter has already been moved from. Members are
// initialised in the order the class declares them, so graph_ must stay ahead of the tables sized
// from it.
Engine::Engine(std::shared_ptr<const Graph> graph)
    : graph_(std::move(graph)),
      failed_(graph_->edges.size(), false),
      looping_sounds_(graph_->edges.size(), false),
      last_variant_(graph_->nodes.size()) {}

}  // namespace torva::engine
