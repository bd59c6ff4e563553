// The actions an idle moment may pick, read from the delivery the player
// holds.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace torva::desktop {

// Each member value of the delivery's `actions` object that is an object with
// an `input` text beginning with "action::", without the intro action, in
// byte order. No delivery or no such member: none.
std::vector<std::string> idle_candidates(const json::Value* delivery, const std::optional<std::string>& intro);

}  // namespace torva::desktop
