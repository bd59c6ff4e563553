// The routes an any-state edge may take from the current node to its target
// through clip transitions, remembered per pair of nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/graph.h"

namespace torva::engine {

// The shape of the routes from one node to another, independent of the
// inputs: the best direct transition, or the first hops that reach the
// target (never through the start), best first: higher priority, then fewer
// further hops, then the shorter clip, then the edge id.
struct RouteShape {
    std::optional<std::size_t> direct;
    std::vector<std::size_t> first_hops;
};

RouteShape route_shape_of(const Graph& graph, std::size_t from, std::size_t to);

// The shapes are a cache: bounded, so that a long run over a large graph
// cannot make it grow without end; when full it starts again empty.
class RouteCache {
public:
    static constexpr std::size_t default_capacity = 1 << 14;

    explicit RouteCache(std::size_t capacity = default_capacity) : capacity_(capacity ? capacity : 1) {}

    const RouteShape& shape(const Graph& graph, std::size_t from, std::size_t to);
    std::size_t size() const noexcept { return shapes_.size(); }

private:
    std::size_t capacity_;
    std::unordered_map<std::uint64_t, RouteShape> shapes_;
};

}  // namespace torva::engine
