/*
 * Collects the action inputs of a delivery as sorted copies, which stay valid after the JSON is
 * gone.
 */
#include "desktop/idle_candidates.h"

#include <algorithm>

namespace torva::desktop {

std::vector<std::string> idle_candidates(const json::Value* delivery, const std::optional<std::string>& intro) {
    std::vector<std::string> out;
    if (delivery == nullptr || !delivery->is_object()) return out;
    const json::Value* actions = delivery->find("actions");
    if (actions == nullptr || !actions->is_object()) return out;
    for (const json::Member& m : actions->members) {
        // A malformed entry is skipped by itself; the others still count.
        if (!m.value.is_object()) continue;
        const json::Value* input = m.value.find("input");
        if (input == nullptr || !input->is_string() || !input->text.starts_with("action::")) continue;
        if (intro && input->text == *intro) continue;
        out.push_back(input->text);
    }
    // Sorting makes the result independent of member order. Equal inputs are not merged.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace torva::desktop
