// Input values, name resolution, SetInput and Act.
#include <array>
#include <cmath>

#include "engine/engine.h"

namespace torva::engine {
namespace {

constexpr std::array<std::string_view, 13> behaviour_names = {
    "rest",         "attention",   "working",     "focus",   "celebrate", "error",  "waiting",
    "pointerHover", "heldContact", "heldShake",   "falling", "ambient",   "rhythm",
};

}  // namespace

void Engine::reset_inputs() {
    inputs_.reset(*graph_);
    actions_.clear();
    release_.reset();
}

// A declared plain name wins over the built-in list: "error" stays as it is when declared and
// otherwise becomes "behavior::error". A name that matches nothing is taken as an action, so
// "wave" becomes "action::wave".
std::string Engine::resolve(const std::string& name) const {
    if (name.find("::") != std::string::npos) return name;
    if (graph_->declared(name)) return name;
    for (const std::string_view b : behaviour_names)
        if (name == b) return "behavior::" + name;
    std::string behaviour = "behavior::" + name;
    if (graph_->declared(behaviour)) return behaviour;
    return "action::" + name;
}

void Engine::on_set_input(const SetInput& command) {
    const InputValue& v = command.value;
    // Refused before any state changes. A stored NaN would differ even from itself in same_value,
    // so every repeat would evaluate again.
    if (const double* x = std::get_if<double>(&v); x && !std::isfinite(*x)) {
        emit(Problem{"bad_value", command.name});
        return;
    }
    const std::string key = resolve(command.name);
    if (is_computed_key(key)) {
        emit(Problem{"read_only", key});
        return;
    }
    const bool zero = is_zero(v);
    const DeclaredInput* declared = graph_->declared(key);
    // A trigger has no stored value: non-zero adds an action under its key, zero takes it away.
    if (declared && declared->type == "trigger") {
        if (!zero) {
            act(key, command.interrupt);
            return;
        }
        actions_.remove(key);
        evaluate(Mode::Input);
        return;
    }
    const bool is_held = inputs_.held(key);
    if (const InputValue* old = inputs_.find(key); old && same_value(*old, v)) {
        // The same value again matters only when it changes whether the key is held.
        const bool release = command.interrupt && zero;
        const bool newly_held = command.interrupt && !zero && !is_held;
        const bool unheld = !command.interrupt && is_held;
        if (!release && !newly_held && !unheld) return;
    }
    inputs_.set_held(key, command.interrupt && !zero);
    // Set before evaluate and cleared after it, so the release is there for this one evaluation.
    // The flag tells a pending edge 0 from no pending edge, and both are read before evaluate
    // runs.
    if (command.interrupt && zero) release_ = Release{key, pending_.has_value(), pending_ ? pending_->edge : 0};
    inputs_.store(key, v);
    evaluate(Mode::Input);
    release_.reset();
}

void Engine::act(const std::string& key, bool interrupt) {
    if (actions_.add(key, interrupt)) evaluate(Mode::Input);
}

// Computed keys come first, then actions, then stored values, so a key with an action reads 1
// whatever is stored under it. An unknown key reads 0.
double Engine::read(const std::string& key) const {
    if (key == "node::nodeTime") return static_cast<double>(now_ms_ - node_entered_ms_);
    if (key == "node::loopCount") return static_cast<double>(loop_count_);
    if (key == "behavior::rest") return behaviour_active() ? 0.0 : 1.0;
    if (actions_.find(key)) return 1.0;
    if (const InputValue* value = inputs_.find(key)) return as_number(*value);
    return 0.0;
}

bool Engine::behaviour_active() const {
    if (inputs_.behaviour_busy()) return true;
    for (const ActionBook::Action& a : actions_.actions())
        if (counts_against_rest(a.key)) return true;
    return false;
}

bool Engine::key_active(const std::string& key) const {
    if (inputs_.held(key)) return true;
    const ActionBook::Action* a = actions_.find(key);
    return a && a->interrupt;
}

// The limits 0.2 to 4 apply to the product, not to the edge's own speed, which is returned
// untouched when the input is missing or a boolean. Speed 1.5 with input 4 gives 6, cut to 4; an
// input of 0 or below gives 0.2.
double Engine::effective_speed(std::size_t e) const {
    const Edge& x = edge(e);
    if (!x.speed_input) return x.speed;
    const InputValue* value = inputs_.find(*x.speed_input);
    if (!value || !std::holds_alternative<double>(*value)) return x.speed;
    double factor = std::get<double>(*value);
    if (!std::isfinite(factor)) factor = 1.0;
    const double speed = x.speed * factor;
    return speed < 0.2 ? 0.2 : speed > 4.0 ? 4.0 : speed;
}

}  // namespace torva::engine
