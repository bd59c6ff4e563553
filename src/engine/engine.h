// The behaviour engine: a compiled graph with its run-time state.
//
// It does no input or output of its own. The player feeds it commands with
// the player's clock and generation, and carries out the events it returns.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/result.h"
#include "engine/action_book.h"
#include "engine/commands.h"
#include "engine/graph.h"
#include "engine/input_store.h"
#include "engine/route_cache.h"

namespace torva::engine {

struct EngineError {
    std::string code;     // "unreadable", "invalid_graph", ...
    std::string message;
};

enum class ClipKind : std::uint8_t { Clip, Hold };

// What should be on screen: a clip of an edge, or the node's still.
struct Showing {
    ClipKind kind = ClipKind::Hold;
    std::optional<std::string> edge;  // absent for a Hold
    std::string node;
};

class Engine {
public:
    // Parses and checks a delivery document; the engine starts with no node
    // until the first Start.
    static Result<Engine, EngineError> load(std::string_view text);

    // Moves the clock as the command requires, applies it and returns the
    // events it produced, in order.
    std::vector<EngineEvent> handle(const EngineCommand& command, std::uint64_t now_ms, std::uint64_t generation);

    // When the next Tick is due, if anything is waiting on time.
    std::optional<std::uint64_t> next_deadline() const;
    std::optional<Showing> showing() const;
    // The clip edge of the selection waiting for the current clip to end.
    std::optional<std::string> next_clip() const;

    std::uint64_t now_ms() const noexcept { return now_ms_; }
    const Graph& graph() const noexcept { return *graph_; }

private:
    enum class ClipMode : std::uint8_t { Loop, Transition, Hold };
    enum class Mode : std::uint8_t { Input, Arrival, End };

    struct ClipRecord {
        ClipKind kind = ClipKind::Hold;
        std::size_t edge = 0;  // meaningless for a Hold
        std::uint64_t start_ms = 0;
        std::uint64_t length_ms = 0;
        bool started = false;
        ClipMode mode = ClipMode::Hold;
    };

    struct Selection {
        std::size_t edge = 0;       // the edge whose conditions fired
        std::size_t clip_edge = 0;  // the edge whose clip plays; differs when routed
        bool routed = false;
        bool interrupting = false;
    };

    struct Release {
        std::string key;
        bool had_pending = false;
        std::size_t pending_edge = 0;
    };

    // What falls due at a deadline; the earliest wins, the first of equals.
    enum class DeadlineKind : std::uint8_t {
        HoldEnd,       // a still has been shown for its time
        MissingEnd,    // a clip ran a second past its length without ending
        StartTimeout,  // a clip did not start within 10 s
        Reevaluate,    // a node-time condition can change, or the hop guard lifts
    };

    struct Deadline {
        std::uint64_t at = 0;
        DeadlineKind kind = DeadlineKind::HoldEnd;
    };

    explicit Engine(std::shared_ptr<const Graph> graph);

    // Clock (engine_clock.cpp).
    std::optional<Deadline> earliest_deadline() const;
    void advance(std::uint64_t to, bool including);
    void act_on(const Deadline& deadline);
    bool hop_guard() const noexcept;

    // Nodes, loops and clips (engine_runtime.cpp).
    void enter(std::size_t node);
    void set_node(std::size_t node);
    void preload_for(std::size_t node);
    std::optional<std::size_t> choose_loop(std::optional<std::size_t> completed_clip);
    void play_loop(std::size_t edge, bool check_failed);
    void play_hold(std::uint64_t length_ms);
    bool loop_fallback(std::size_t failed_edge);
    void start_transition(std::size_t edge);
    void clip_end();
    void clip_failure(std::size_t edge, const char* code);
    void restart();
    std::uint64_t clip_length(std::size_t edge) const;
    bool transition_playing() const noexcept;

    // Deciding (engine_selection.cpp).
    bool evaluate(Mode mode);
    std::optional<Selection> select() const;
    std::optional<std::size_t> route(std::size_t from, std::size_t to) const;
    void take(const Selection& selection, bool interrupts_transition);
    void react();

    // Commands (engine_commands.cpp).
    void apply(const EngineCommand& command, std::uint64_t now, std::uint64_t generation);
    void on_set_input(const SetInput& command);
    void act(const std::string& key, bool interrupt);
    void on_pose(const Pose& command);
    void on_preview(const Preview& command);

    // Inputs and conditions (inputs.cpp, conditions.cpp).
    void reset_inputs();
    std::string resolve(const std::string& name) const;
    double read(const std::string& key) const;
    bool behaviour_active() const;
    bool condition_holds(const Condition& condition) const;
    bool group_holds(const ConditionGroup& group) const;
    bool edge_holds(std::size_t edge) const;
    std::vector<const ConditionGroup*> satisfied_groups(std::size_t edge) const;
    std::vector<std::string> referenced_keys(std::size_t edge) const;
    bool key_active(const std::string& key) const;
    bool interrupting(std::size_t edge) const;
    double effective_speed(std::size_t edge) const;

    // Actions (actions.cpp).
    void claim_for_node(std::size_t edge, std::size_t node, bool bound);
    void claim_for_loop(std::size_t edge, std::size_t node);
    void settle();

    void emit(EngineEvent event) { events_.push_back(std::move(event)); }
    const Edge& edge(std::size_t i) const { return graph_->edges[i]; }

    std::shared_ptr<const Graph> graph_;

    // Run-time state.
    std::uint64_t now_ms_ = 0;
    std::optional<std::size_t> node_;
    std::uint64_t node_entered_ms_ = 0;
    std::uint32_t loop_count_ = 0;
    std::optional<std::size_t> previous_loop_;
    std::optional<ClipRecord> clip_;
    std::optional<Selection> pending_;
    std::vector<bool> failed_;
    std::vector<bool> looping_sounds_;
    std::size_t looping_sound_count_ = 0;
    std::vector<std::optional<std::size_t>> last_variant_;
    std::uint64_t rng_state_ = 0x9E3779B97F4A7C15ull;
    std::uint32_t hops_ = 0;
    std::uint64_t hop_window_ms_ = 0;
    std::vector<EngineEvent> events_;

    // Input and action state.
    InputStore inputs_;
    ActionBook actions_;
    std::optional<Release> release_;

    mutable RouteCache routes_;
};

// The xorshift64* step: advances the state and gives a double in [0, 1).
double next_random(std::uint64_t& state) noexcept;

}  // namespace torva::engine
