// Timing of the engine on a generated graph: 500 nodes, 2 000 edges, with
// conditions, reactions, variants and a few any-state edges that route.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.h"

namespace {

using namespace torva::engine;

std::string edge(const std::string& id, const std::string& from, const std::string& to, const std::string& extra) {
    return "{\"id\":\"" + id + "\",\"source\":\"" + from + "\",\"target\":\"" + to + "\",\"isLoop\":" +
           (from == to ? "true" : "false") + ",\"duration\":1.5,\"videos\":{\"av1\":\"" + id + ".mp4\"}" + extra + "}";
}

// Four edges per node: default loop, variant, reaction, and a transition to
// the next node on one of twenty inputs; every 50th node is also the target
// of an any-state edge (replacing that node's variant).
std::string generated_delivery(int nodes) {
    std::string node_list;
    std::string edges;
    const auto add = [&edges](const std::string& e) {
        if (!edges.empty()) edges += ",";
        edges += e;
    };
    for (int i = 0; i < nodes; ++i) {
        const std::string n = "n" + std::to_string(i);
        node_list += (i ? "," : "") + std::string("{\"id\":\"") + n + "\"}";
        add(edge(n + "_idle", n, n, ""));
        if (i % 50 == 0)
            add("{\"id\":\"to_" + n + "\",\"source\":\"*\",\"target\":\"" + n +
                "\",\"isLoop\":false,\"duration\":0,\"conditions\":[{\"input\":\"go" + std::to_string(i / 50) + "\"}]}");
        else
            add(edge(n + "_variant", n, n, ""));
        add(edge(n + "_hover", n, n, ",\"conditions\":[{\"input\":\"behavior::pointerHover\"}]"));
        add(edge(n + "_next", n, "n" + std::to_string((i + 1) % nodes),
                 ",\"priority\":" + std::to_string(i % 3) + ",\"conditionGroups\":[[{\"input\":\"x" + std::to_string(i % 20) +
                     "\"},{\"input\":\"node::loopCount\",\"op\":\">=\",\"value\":1}],[{\"input\":\"node::nodeTime\",\"op\":\">\",\"value\":60000}]]"));
    }
    std::string inputs;
    for (int k = 0; k < 20; ++k) inputs += (k ? "," : "") + std::string("{\"name\":\"x") + std::to_string(k) + "\",\"type\":\"boolean\",\"default\":false}";
    for (int k = 0; k < nodes / 50; ++k) inputs += ",{\"name\":\"go" + std::to_string(k) + "\",\"type\":\"boolean\",\"default\":false}";
    return "{\"deliverySchemaVersion\":1,\"runtimeGraph\":{\"runtimeGraphSchemaVersion\":1,\"initialNode\":\"n0\",\"nodes\":[" +
           node_list + "],\"edges\":[" + edges + "],\"inputs\":[" + inputs + "]}}";
}

Engine started_engine() {
    auto engine = Engine::load(generated_delivery(500));
    if (!engine) std::abort();
    engine->handle(Start{}, 0, 0);
    return std::move(engine).value();
}

void BM_Tick(benchmark::State& state) {
    Engine engine = started_engine();
    std::uint64_t now = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.handle(Tick{}, now, 0));
        now = now % 5000 + 1;  // stays before every deadline
    }
}
BENCHMARK(BM_Tick);

// An input the current node's transition reads, toggled: every change is a
// full evaluation (selection, settling, reactions).
void BM_SetInput(benchmark::State& state) {
    Engine engine = started_engine();
    bool on = false;
    for (auto _ : state) {
        on = !on;
        benchmark::DoNotOptimize(engine.handle(SetInput{"x0", on, false}, 1, 0));
    }
}
BENCHMARK(BM_SetInput);

// An any-state edge that must be routed across the ring: the first change
// pays for the breadth-first searches, later ones reuse the route's shape.
void BM_SetInputRouted(benchmark::State& state) {
    Engine engine = started_engine();
    bool on = false;
    for (auto _ : state) {
        on = !on;
        benchmark::DoNotOptimize(engine.handle(SetInput{"go5", on, false}, 1, 0));
    }
}
BENCHMARK(BM_SetInputRouted);

// Entering a node for the first time works out the routes to every
// any-state target for its preload list: ten breadth-first searches here.
void BM_PoseFreshNode(benchmark::State& state) {
    const Engine pristine = started_engine();
    int node = 1;
    for (auto _ : state) {
        state.PauseTiming();
        Engine engine = pristine;
        node = node % 499 + 1;
        const std::string id = "n" + std::to_string(node);
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.handle(Pose{id}, 1, 0));
    }
}
BENCHMARK(BM_PoseFreshNode);

void BM_Load(benchmark::State& state) {
    const std::string doc = generated_delivery(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Engine::load(doc));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(doc.size()));
    state.SetComplexityN(static_cast<std::int64_t>(doc.size()));
}
BENCHMARK(BM_Load)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
