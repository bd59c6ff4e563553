// The actions waiting to be used: who claims each (a node the character is
// going to, or a loop), and finishing them as used or unused.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/commands.h"

namespace torva::engine {

class ActionBook {
public:
    struct Claim {
        enum class Kind : std::uint8_t { None, Node, Loop } kind = Kind::None;
        std::size_t node = 0;
        bool bound = false;    // Node claims: made by a routed selection
        std::size_t edge = 0;  // Loop claims: the loop
    };

    struct Action {
        std::string key;
        bool interrupt = false;
        Claim claim;
    };

    bool empty() const noexcept { return actions_.empty(); }
    const std::vector<Action>& actions() const noexcept { return actions_; }
    void clear() { actions_.clear(); }
    const Action* find(const std::string& key) const;

    // A new action, or a waiting one that now interrupts: whether anything
    // changed (the same action again changes nothing).
    bool add(const std::string& key, bool interrupt);
    // Taken back (a trigger set to zero): gone without being finished.
    void remove(const std::string& key);

    // Unclaimed actions among `keys` are claimed.
    void claim_for_node(const std::vector<std::string>& keys, std::size_t node, bool bound);
    void claim_for_loop(const std::vector<std::string>& keys, std::size_t edge, std::size_t node);
    void release_bound_except(std::size_t node);
    void release_all_except(std::size_t node);
    void release_all();
    // A loop that failed hands its claims to its node.
    void loop_claims_to_node(std::size_t edge);

    // Finishing: each finished action's ActionDone, used when it was claimed,
    // is appended to `done`; true when any finished.
    bool finish_claimed_for_node(std::size_t node, std::vector<EngineEvent>& done);
    bool finish_claimed_by_node_only(std::size_t node, std::vector<EngineEvent>& done);
    bool finish_claimed_by_loop(std::size_t edge, std::vector<EngineEvent>& done);
    bool finish_unclaimed(std::vector<EngineEvent>& done);
    // Unclaimed actions whose key is not in `wanted`.
    bool finish_unwanted(const std::vector<std::string>& wanted, std::vector<EngineEvent>& done);

private:
    Action* find(const std::string& key);
    template <class Pred>
    bool finish_where(Pred pred, std::vector<EngineEvent>& done);

    std::vector<Action> actions_;
};

}  // namespace torva::engine
