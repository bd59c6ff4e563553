// The inputs' values as the outside set them, which keys are held by an
// interrupting input, and the count that decides "behavior::rest".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/graph.h"

namespace torva::engine {

// Keys the engine computes itself ("node::..." and "behavior::rest"); the
// outside may read them but never set them.
bool is_computed_key(std::string_view key) noexcept;
// Keys whose non-zero value makes the character busy rather than at rest.
bool counts_against_rest(std::string_view key) noexcept;
// Same kind and same value (a boolean is never the same as a number).
bool same_value(const InputValue& a, const InputValue& b) noexcept;

class InputStore {
public:
    // Back to the declared defaults: every declared input but triggers and
    // computed keys; nothing held.
    void reset(const Graph& graph);

    const InputValue* find(const std::string& key) const;
    void store(const std::string& key, const InputValue& value);

    bool held(const std::string& key) const { return held_.contains(key); }
    void set_held(const std::string& key, bool held);

    // Whether a value that counts against rest is non-zero.
    bool behaviour_busy() const noexcept { return busy_values_ > 0; }

private:
    std::unordered_map<std::string, InputValue> values_;
    std::unordered_set<std::string> held_;
    std::size_t busy_values_ = 0;  // non-zero "behavior::" values, kept for "behavior::rest"
};

}  // namespace torva::engine
