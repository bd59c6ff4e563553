// Route shapes on small graphs, and the bound of their cache.
#include <gtest/gtest.h>

#include "engine/route_cache.h"
#include "scenario.h"

namespace torva::engine {
namespace {

using namespace testing;

// a → b → t, a → c → d → t, a → t2 (twice, differently good), c → a.
Engine roads() {
    auto loaded = Engine::load(delivery(
        "a", {"a", "b", "c", "d", "t", "t2"},
        {transition("ab", "a", "b"), transition("bt", "b", "t"), transition("ac", "a", "c", 1.0, "\"priority\":1"),
         transition("cd", "c", "d"), transition("dt", "d", "t"), transition("ca", "c", "a"),
         transition("a_t2_long", "a", "t2", 2.0), transition("a_t2_short", "a", "t2", 1.0),
         transition("a_t2_low", "a", "t2", 0.5, "\"priority\":-1"), clipless("a_t2_clipless", "a", "t2", "\"priority\":5")}));
    EXPECT_TRUE(loaded.ok()) << loaded.error().message;
    return std::move(loaded.value());
}

std::vector<std::string> ids(const Graph& g, const std::vector<std::size_t>& edges) {
    std::vector<std::string> out;
    for (const std::size_t e : edges) out.push_back(g.edges[e].id);
    return out;
}

TEST(RouteShape, DirectOrFirstHopsBestFirst) {
    const Engine engine = roads();
    const Graph& g = engine.graph();
    const auto node = [&g](const char* name) { return g.node_index.at(name); };
    struct Case {
        const char* from;
        const char* to;
        std::optional<std::string> direct;
        std::vector<std::string> first_hops;
    };
    const Case cases[] = {
        // Of direct clips: the priority, then the shorter; a clipless edge is no route.
        {"a", "t2", "a_t2_short", {}},
        // The higher priority first, though its road is longer.
        {"a", "t", std::nullopt, {"ac", "ab"}},
        // Fewer further hops first: c → d → t before c → a → b → t.
        {"c", "t", std::nullopt, {"cd", "ca"}},
        {"t", "a", std::nullopt, {}},
        {"a", "a", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const RouteShape shape = route_shape_of(g, node(c.from), node(c.to));
        const std::string label = std::string(c.from) + " to " + c.to;
        EXPECT_EQ(shape.direct ? std::optional<std::string>(g.edges[*shape.direct].id) : std::nullopt, c.direct) << label;
        EXPECT_EQ(ids(g, shape.first_hops), c.first_hops) << label;
    }
}

TEST(RouteCache, RemembersShapesWithinItsBound) {
    const Engine engine = roads();
    const Graph& g = engine.graph();
    RouteCache cache(2);
    const std::size_t a = g.node_index.at("a"), t = g.node_index.at("t"), c = g.node_index.at("c");
    const RouteShape& first = cache.shape(g, a, t);
    EXPECT_EQ(&cache.shape(g, a, t), &first);  // the same entry again
    cache.shape(g, c, t);
    EXPECT_EQ(cache.size(), 2u);
    cache.shape(g, t, a);  // full: starts again
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(ids(g, cache.shape(g, a, t).first_hops), (std::vector<std::string>{"ac", "ab"}));
    EXPECT_EQ(cache.size(), 2u);
}

}  // namespace
}  // namespace torva::engine
