/*
 * Keeps the input values in one map and, beside it, a running count of the non-zero ones that make
 * the character busy, so that behaviour_busy is a single comparison. New values enter the map
 * through store, also in reset, because store keeps the count right.
 */
#include "engine/input_store.h"

namespace torva::engine {

bool is_computed_key(std::string_view key) noexcept { return key.starts_with("node::") || key == "behavior::rest"; }

bool counts_against_rest(std::string_view key) noexcept {
    return key.starts_with("behavior::") && key != "behavior::rest";
}

bool same_value(const InputValue& a, const InputValue& b) noexcept {
    if (a.index() != b.index()) return false;
    if (const bool* x = std::get_if<bool>(&a)) return *x == std::get<bool>(b);
    return std::get<double>(a) == std::get<double>(b);
}

void InputStore::reset(const Graph& graph) {
    values_.clear();
    busy_values_ = 0;
    for (const auto& [name, declared] : graph.inputs) {
        if (declared.type == "trigger" || is_computed_key(name)) continue;
        store(name, declared.value);
    }
    held_.clear();
}

const InputValue* InputStore::find(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

void InputStore::store(const std::string& key, const InputValue& value) {
    auto [it, inserted] = values_.try_emplace(key, value);
    if (counts_against_rest(key)) {
        // A fresh entry already holds the new value, so just an entry that was there before is
        // taken off: 1 to 2 subtracts one and adds one.
        if (!inserted && !is_zero(it->second)) --busy_values_;
        if (!is_zero(value)) ++busy_values_;
    }
    it->second = value;
}

void InputStore::set_held(const std::string& key, bool held) {
    if (held)
        held_.insert(key);
    else
        held_.erase(key);
}

}  // namespace torva::engine
