// The character's side of the user's gestures and its own timetable: hover
// and carry become the engine inputs `behavior::pointerHover` and
// `behavior::heldContact`; the introduction, the invitation after a
// self-install, the first-carry reward and idle actions are fired at their
// times; the player's notices say when an action has finished.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/character.h"
#include "core/json.h"
#include "core/settings.h"
#include "desktop/controller_notes.h"
#include "engine/commands.h"
#include "player/notice.h"

namespace torva::desktop {

// The few things the controller needs from the player.
class PlayerSeam {
public:
    virtual ~PlayerSeam() = default;
    // Hands an engine command to the player (a closed player drops it).
    virtual void send(engine::EngineCommand command) = 0;
    // The delivery document the player holds, or null.
    virtual const json::Value* delivery_document() const = 0;
};

struct ControllerSetup {
    std::optional<IdleInterval> idle_every;
    std::optional<std::string> first_carry;
    std::optional<std::string> intro;
    bool self_installed = false;
    bool intro_played = false;
    bool first_carry_played = false;
};

// The setup from the character and the settings of this run.
ControllerSetup controller_setup(const Character& character, const Settings& settings, bool self_installed);

enum class CheckKind : std::uint8_t { ActionTimeOut = 0, StartIntro = 1, InviteHover = 2, EndInvitation = 3, RetryIntro = 4 };

struct ScheduledCheck {
    double time = 0.0;
    CheckKind kind = CheckKind::ActionTimeOut;
    std::uint64_t sequence = 0;
};

class PointerController {
public:
    // Times are seconds of the unbiased interrupt-time clock. The seam must
    // outlive the controller; `seed` is from `system_random_seed` outside tests.
    PointerController(ControllerSetup setup, PlayerSeam& player, std::uint64_t seed, double now);

    void hover(double now, bool on);
    void hold(double now, bool on);
    void fire(double now, const std::string& action);
    // Fires the intro once per installation; whether it did.
    bool start_intro(double now);
    void action_ended(double now);

    // The player's notices of one tick, in order.
    void handle_notices(double now, const std::vector<player::Notice>& notices);

    // The timetable; `suppress_idle` while paused or on battery saver.
    void run(double now, bool suppress_idle);
    // The earliest time `run` has work, or none.
    std::optional<double> next_time() const noexcept;

    std::vector<ControllerNote> take_notes() { return std::exchange(notes_, {}); }

    bool hovering() const noexcept { return hovering_; }
    bool held() const noexcept { return held_; }
    bool invited() const noexcept { return invited_; }
    const std::optional<std::string>& pending_action() const noexcept { return pending_; }
    std::optional<double> idle_due() const noexcept { return idle_due_; }

private:
    void schedule_idle(double now);
    void add_check(double time, CheckKind kind) { checks_.push_back({time, kind, sequence_}); }
    void act_on(double now, const ScheduledCheck& check);
    bool fire_idle(double now, bool suppress_idle);
    void send_hover(double value);
    void on_clip(double now, const std::string& clip);
    void on_reaction_done(double now, const player::ReactionDone& done);
    void on_error(double now, const player::Error& error);

    ControllerSetup setup_;
    PlayerSeam& player_;
    std::uint64_t random_;
    std::optional<double> idle_due_;
    bool first_display_noted_ = false;
    bool intro_started_ = false;
    unsigned intro_retries_ = 0;
    bool hovering_ = false;
    bool held_ = false;
    bool invited_ = false;
    double hover_since_ = 0.0;
    double held_since_ = 0.0;
    std::optional<std::string> pending_;
    std::optional<std::string> last_action_;
    std::uint64_t sequence_ = 0;
    std::vector<ScheduledCheck> checks_;
    std::vector<ControllerNote> notes_;
};

}  // namespace torva::desktop
