/*
 * Stands in for the player behind a PointerController and turns what the controller does into
 * short lines that tests can compare. Commands are recorded as text when they are sent; notes stay
 * in the controller until Rig::take collects them and puts them after the commands. The actions on
 * offer come from a small JSON delivery, which the player must hold before the controller is
 * built.
 */
#include "controller_fixture.h"

#include <variant>

#include "core/overload.h"

namespace torva::desktop::testing {

namespace {

std::string number(double v) {
    std::string text = json::format_double(v);
    // A whole number loses its ".0", so 1.0 reads "1" while 1.5 stays as it is.
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    return text;
}

std::string value_text(const engine::InputValue& v) { return number(engine::as_number(v)); }

}  // namespace

void RecordingPlayer::send(engine::EngineCommand command) {
    // The two typed handlers win over the generic one, which records the remaining commands by
    // name alone.
    std::visit(Overload{
                   [&](const engine::SetInput& c) {
                       sent_.push_back("SetInput " + c.name + " " + value_text(c.value) +
                                       (c.interrupt ? " interrupt" : ""));
                   },
                   [&](const engine::Act& c) { sent_.push_back("Act " + c.name + (c.interrupt ? " interrupt" : "")); },
                   [&](const auto& c) { sent_.push_back(engine::command_name(c)); },
               },
               command);
}

// One input X gives {"actions":{"a0":{"input":"X"}}}. The inputs go in unescaped, so they must not
// hold quotes or backslashes.
void RecordingPlayer::set_actions(std::initializer_list<std::string> inputs) {
    std::string text = R"({"actions":{)";
    int i = 0;
    for (const std::string& input : inputs) {
        if (i > 0) text += ",";
        text += "\"a" + std::to_string(i++) + "\":{\"input\":\"" + input + "\"}";
    }
    set_delivery(text + "}}");
}

// ASSERT_TRUE returns early on a parse failure, leaving the previous delivery in place; it also
// needs this function to return void.
void RecordingPlayer::set_delivery(std::string_view text) {
    auto parsed = json::parse(text);
    ASSERT_TRUE(parsed.ok()) << text;
    delivery_ = std::move(parsed.value());
}

std::string describe(const ControllerNote& note) {
    return std::visit(Overload{
                          [](const note::FirstDisplayed&) { return std::string("note first displayed"); },
                          [](const note::Interaction& n) { return "note " + n.action + " " + number(n.seconds); },
                          [](const note::ActionUsed& n) { return "note used " + n.action; },
                          [](const note::PlayerError& n) { return "note error " + n.code + " " + n.detail; },
                          [](const note::IntroShown&) { return std::string("note intro shown"); },
                          [](const note::FirstCarryFired&) { return std::string("note first carry fired"); },
                      },
                      note);
}

// The comma expression loads the actions into the player before the controller's constructor runs.
// This relies on player being declared before controller in Rig, since members are built in that
// order.
Rig::Rig(ControllerSetup setup, std::initializer_list<std::string> idle_actions)
    : controller((player.set_actions(idle_actions), std::move(setup)), player, 1, 0.0) {}

Lines Rig::take() {
    Lines lines = player.take();
    for (const ControllerNote& n : controller.take_notes()) lines.push_back(describe(n));
    return lines;
}

ControllerSetup idle_every(double lo, double hi) {
    ControllerSetup setup;
    setup.idle_every = IdleInterval{lo, hi};
    return setup;
}

}  // namespace torva::desktop::testing
