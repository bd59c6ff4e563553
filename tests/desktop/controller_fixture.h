// A recording player for the pointer controller, and the controller's
// commands and notes as short texts ("Act action::flower",
// "SetInput behavior::heldContact 1 interrupt", "note grab 2").
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "desktop/pointer_controller.h"

namespace torva::desktop::testing {

using Lines = std::vector<std::string>;

class RecordingPlayer : public PlayerSeam {
public:
    void send(engine::EngineCommand command) override;
    const json::Value* delivery_document() const override { return delivery_ ? &*delivery_ : nullptr; }

    // The delivery with these members of `actions` ({"input": ...} each).
    void set_actions(std::initializer_list<std::string> inputs);
    void set_delivery(std::string_view text);

    Lines take() { return std::exchange(sent_, {}); }

private:
    Lines sent_;
    std::optional<json::Value> delivery_;
};

std::string describe(const ControllerNote& note);

// A controller on a recording player, at time 0 with a fixed seed.
struct Rig {
    explicit Rig(ControllerSetup setup, std::initializer_list<std::string> idle_actions = {});

    // The commands sent and the notes left since the last call, commands first.
    Lines take();

    RecordingPlayer player;
    PointerController controller;
};

ControllerSetup idle_every(double lo, double hi);

}  // namespace torva::desktop::testing
