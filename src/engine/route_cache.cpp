/*
 * Finds how one node is reached from another over transitions with a clip, and remembers the
 * result per pair. A direct transition settles it; otherwise a breadth-first search backwards from
 * the target shows which leaving edges can get there. The same node twice without a direct
 * transition gives an empty shape. A cache must serve one graph, since its key holds just the two
 * node numbers.
 */
#include "engine/route_cache.h"

#include <algorithm>

namespace torva::engine {

RouteShape route_shape_of(const Graph& g, std::size_t from, std::size_t to) {
    const auto edge = [&g](std::size_t i) -> const Edge& { return g.edges[i]; };
    RouteShape shape;
    const auto& leaving = g.links[from].clip_transitions;
    std::vector<std::size_t> direct;
    for (const std::size_t e : leaving)
        if (edge(e).target == to) direct.push_back(e);
    if (!direct.empty()) {
        shape.direct = *std::min_element(direct.begin(), direct.end(), [&edge](std::size_t a, std::size_t b) {
            const Edge& x = edge(a);
            const Edge& y = edge(b);
            if (x.priority != y.priority) return x.priority > y.priority;
            if (x.nominal_ms != y.nominal_ms) return x.nominal_ms < y.nominal_ms;
            return x.id < y.id;
        });
    } else if (from != to) {
        // One search backwards from the target, never through the start,
        // gives every first hop its number of further hops.
        constexpr std::uint32_t unreached = UINT32_MAX;
        std::vector<std::uint32_t> hops_to(g.nodes.size(), unreached);
        std::vector<std::size_t> queue{to};
        hops_to[to] = 0;
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::size_t node = queue[head];
            for (const std::size_t f : g.links[node].clip_arrivals) {
                const std::size_t before = *edge(f).source;
                // The queue runs in order of distance, so the first visit to a node already gives
                // its fewest hops and later ones are skipped.
                if (before == from || hops_to[before] != unreached) continue;
                hops_to[before] = hops_to[node] + 1;
                queue.push_back(before);
            }
        }
        std::vector<std::pair<std::size_t, std::uint32_t>> kept;  // first hop, further hops
        for (const std::size_t e : leaving)
            if (hops_to[edge(e).target] != unreached) kept.emplace_back(e, hops_to[edge(e).target]);
        std::sort(kept.begin(), kept.end(), [&edge](const auto& a, const auto& b) {
            const Edge& x = edge(a.first);
            const Edge& y = edge(b.first);
            if (x.priority != y.priority) return x.priority > y.priority;
            if (a.second != b.second) return a.second < b.second;
            if (x.nominal_ms != y.nominal_ms) return x.nominal_ms < y.nominal_ms;
            return x.id < y.id;
        });
        for (const auto& [e, hops] : kept) shape.first_hops.push_back(e);
    }
    return shape;
}

const RouteShape& RouteCache::shape(const Graph& graph, std::size_t from, std::size_t to) {
    // Distinct for every pair: with 10 nodes, 3 to 7 is key 37.
    const std::uint64_t key = static_cast<std::uint64_t>(from) * graph.nodes.size() + to;
    if (const auto it = shapes_.find(key); it != shapes_.end()) return it->second;
    // Clearing destroys the shapes handed out earlier, so a returned reference must not be kept
    // past the next call.
    if (shapes_.size() >= capacity_) shapes_.clear();
    return shapes_.emplace(key, route_shape_of(graph, from, to)).first->second;
}

}  // namespace torva::engine
