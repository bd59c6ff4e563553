// What the player reports to the application after each turn: the node the
// engine entered, a clip that started showing, an action that finished, a
// movement for the window, and problems.
#pragma once

#include <string>
#include <variant>

#include "core/json.h"

namespace torva::player {

// The engine entered a node.
struct Pose {
    std::string pose;
};
// A clip started showing; a hold shows as clip "still:" + node at rate 1.0.
struct Clip {
    std::string clip;
    double rate = 1.0;
};
// An action the application fired has finished.
struct ReactionDone {
    std::string name;
    bool used = false;
};
// A transition clip that started carries a movement for the window:
// `movement` is the edge's value as the delivery gives it, `seconds` the
// edge's duration divided by the rate.
struct Movement {
    std::string edge;
    json::Value movement;
    double seconds = 0.0;
};
// An engine problem, a delivery that could not be loaded, or a refresh failure.
struct Error {
    std::string code;
    std::string detail;
};

using Notice = std::variant<Pose, Clip, ReactionDone, Movement, Error>;

}  // namespace torva::player
