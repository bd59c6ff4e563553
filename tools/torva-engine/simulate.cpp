/*
 * Steps the engine from one event to the next instead of at a fixed rate. The loop in simulate
 * picks the earliest of the clip's end, the engine's deadline and the next input, and gives the
 * matching command to Player. Player passes it to the engine, writes what is shown, reports a new
 * clip as started and works out its end, which feeds the next turn of the loop.
 */
#include "simulate.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/numbers.h"

namespace torva::engine::tool {
namespace {

// 12045 ms gives 12 and a rest of 45, which is padded to "045" and written as 12.045. The rest has
// at most three digits, so the padding length cannot go below zero.
std::string seconds(std::uint64_t ms) {
    std::string frac = std::to_string(ms % 1000);
    return std::to_string(ms / 1000) + "." + std::string(3 - frac.size(), '0') + frac;
}

struct ClipEnd {
    std::string edge;
    std::uint64_t at = 0;
};

class Player {
public:
    Player(Engine& engine, std::ostream& timeline, std::ostream& problems)
        : engine_(engine), timeline_(timeline), problems_(problems) {}

    // Commands are handled under generation 0, and ClipStarted answers with the same 0.
    void run(std::uint64_t at, const EngineCommand& command) {
        const auto last_clip = print(at, engine_.handle(command, at, 0));
        const auto showing = engine_.showing();
        // One command may ask for several clips; only the last can be playing, and only if the
        // engine still shows it.
        if (last_clip && showing && showing->edge == last_clip->edge) {
            // The perfect player shows the first frame at once.
            print(at, engine_.handle(ClipStarted{last_clip->edge, 0}, at, 0));
            const Edge& edge = engine_.graph().edges[engine_.graph().edge_index.at(last_clip->edge)];
            const std::uint64_t length = std::max<std::uint64_t>(clip_length_ms(edge.duration, last_clip->speed), 1);
            // Saturates so that a very long clip cannot wrap round to an end in the past.
            end_ = ClipEnd{last_clip->edge, add_saturating(at, length)};
        } else if (!showing || showing->kind != ClipKind::Clip || !end_ || showing->edge != end_->edge) {
            // Drops an end whose clip no longer shows. While the same edge goes on showing, the
            // end stays as it was, so a Tick in mid-clip does not lengthen it.
            end_.reset();
        }
    }

    const std::optional<ClipEnd>& clip_end() const { return end_; }
    void clip_ended() { end_.reset(); }

private:
    // Writes the clips and holds of one command; returns the last clip asked for.
    std::optional<PlayClip> print(std::uint64_t at, const std::vector<EngineEvent>& events) {
        std::optional<PlayClip> last_clip;
        for (const EngineEvent& e : events) {
            if (const auto* entered = std::get_if<NodeEntered>(&e)) {
                node_ = entered->node;
            } else if (const auto* play = std::get_if<PlayClip>(&e)) {
                timeline_ << "t=" << seconds(at) << " node=" << node_ << " clip=" << play->edge
                          << (play->transition ? " transition" : "") << '\n';
                last_clip = *play;
            } else if (const auto* hold = std::get_if<Hold>(&e)) {
                timeline_ << "t=" << seconds(at) << " node=" << hold->node.value_or(node_) << " hold\n";
            } else if (const auto* problem = std::get_if<Problem>(&e)) {
                problems_ << "t=" << seconds(at) << " problem " << problem->code << " " << problem->detail.value_or("")
                          << '\n';
            }
        }
        // Empty when the command asked for no clip.
        return last_clip;
    }

    Engine& engine_;
    std::ostream& timeline_;
    std::ostream& problems_;
    std::optional<ClipEnd> end_;
    // Written as the node until the first NodeEntered arrives.
    std::string node_ = "-";
};

}  // namespace

void simulate(Engine& engine, std::uint64_t until_ms, std::vector<ScriptLine> inputs, std::ostream& timeline,
              std::ostream& problems) {
    // Stable, so inputs with the same time keep their order in the script.
    std::stable_sort(inputs.begin(), inputs.end(), [](const ScriptLine& a, const ScriptLine& b) { return a.at < b.at; });
    Player player(engine, timeline, problems);
    player.run(0, Start{});
    std::size_t next_input = 0;
    for (;;) {
        // A reference into the player, so it changes as soon as the player runs or forgets its
        // clip.
        const auto& end = player.clip_end();
        const auto deadline = engine.next_deadline();
        std::optional<std::uint64_t> input_at;
        // An input whose time the engine's clock has already passed is applied now, so time does
        // not run backwards.
        if (next_input < inputs.size()) input_at = std::max(inputs[next_input].at, engine.now_ms());

        std::optional<std::uint64_t> next;
        for (const auto& t : {end ? std::optional<std::uint64_t>(end->at) : std::nullopt, deadline, input_at})
            if (t && (!next || *t < *next)) next = t;
        // Ends when nothing is due any more. A step at exactly until_ms is still played.
        if (!next || *next > until_ms) break;

        // At equal times the clip's end comes first, then the inputs.
        if (end && end->at == *next) {
            // Copied first, because clip_ended empties what end refers to. The end is cleared
            // before the engine hears of it; otherwise run would keep it if the same edge still
            // showed, and the loop would send it again.
            const std::string edge = end->edge;
            player.clip_ended();
            player.run(*next, ClipEnded{edge});
        } else if (input_at && *input_at == *next) {
            player.run(*next, inputs[next_input].command);
            ++next_input;
        } else {
            // Only the engine's own deadline is left, and a Tick lets it act on that.
            player.run(*next, Tick{});
        }
    }
}

}  // namespace torva::engine::tool
