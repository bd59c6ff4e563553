// The pointer controller: hover and carry as engine inputs, the idle
// timetable, the intro and the invitation, the first carry, and the notices.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "desktop/idle_candidates.h"

namespace torva::desktop {
namespace {

using testing::idle_every;
using testing::Lines;
using testing::Rig;

player::Notice clip(std::string name) { return player::Clip{std::move(name), 1.0}; }
// Used is the default, so tests that expect no "note used" line have to pass false.
player::Notice done(std::string name, bool used = true) { return player::ReactionDone{std::move(name), used}; }

TEST(ControllerSetup, FromTheCharacterAndTheSettings) {
    Character character;
    character.idle_every = IdleInterval{40, 120};
    character.first_carry = "action::flower";
    Settings settings;
    settings.first_carry_played = true;
    const ControllerSetup setup = controller_setup(character, settings, true);
    ASSERT_TRUE(setup.idle_every.has_value());
    EXPECT_EQ(setup.idle_every->hi, 120.0);
    EXPECT_EQ(setup.first_carry, "action::flower");
    // The character here names no intro, and the setup passes that on as an empty optional.
    EXPECT_EQ(setup.intro, std::nullopt);
    EXPECT_TRUE(setup.self_installed);
    EXPECT_TRUE(setup.first_carry_played);
    EXPECT_FALSE(setup.intro_played);
}

TEST(PointerController, HoverSetsTheInputAndNotesEvenAShortHover) {
    // The idle interval runs from 10 to 10 seconds, so the random choice has one outcome and due
    // times can be compared exactly.
    Rig rig(idle_every(10, 10), {"action::wave"});
    rig.controller.hover(1.0, true);
    // A repeated hover sends no second input and does not restart the measured time, so the note
    // below says 1.5 - 1.0 = 0.5.
    rig.controller.hover(1.2, true);
    EXPECT_EQ(rig.take(), (Lines{"SetInput behavior::pointerHover 1"}));
    EXPECT_EQ(rig.controller.next_time(), std::nullopt) << "hovering cancels the idle time";
    rig.controller.hover(1.5, false);
    EXPECT_EQ(rig.take(), (Lines{"SetInput behavior::pointerHover 0", "note hover 0.5"}));
    // The idle time starts afresh when the hover ends: 1.5 + 10.
    EXPECT_EQ(rig.controller.next_time(), 11.5);
}

TEST(PointerController, FirstCarryFiresOnceAfterTheDrop) {
    ControllerSetup setup;
    setup.first_carry = "action::flower";
    Rig rig(setup);
    // Picking the character up interrupts what is playing; putting it down sends the input without
    // the interrupt.
    rig.controller.hold(1.0, true);
    EXPECT_EQ(rig.take(), (Lines{"SetInput behavior::heldContact 1 interrupt"}));
    rig.controller.hold(3.0, false);
    // The lines list the commands first and the notes after them, whatever order they were made
    // in. The action itself goes out after the held input is back to 0.
    EXPECT_EQ(rig.take(), (Lines{"SetInput behavior::heldContact 0", "Act action::flower", "note grab 2",
                                 "note first carry fired"}));
    EXPECT_EQ(rig.controller.pending_action(), "action::flower");

    // A second carry in the same run fires nothing more; it gives just the input changes and its
    // own grab note.
    rig.controller.hold(4.0, true);
    rig.controller.hold(5.0, false);
    EXPECT_EQ(rig.take(), (Lines{"SetInput behavior::heldContact 1 interrupt", "SetInput behavior::heldContact 0",
                                 "note grab 1"}));
}

TEST(PointerController, FirstCarryAlreadyPlayedInAnEarlierRunDoesNotFire) {
    ControllerSetup setup;
    setup.first_carry = "action::flower";
    // This flag comes from the settings kept by an earlier run and blocks the action from the
    // start.
    setup.first_carry_played = true;
    Rig rig(setup);
    rig.controller.hold(1.0, true);
    rig.controller.hold(2.0, false);
    EXPECT_EQ(rig.take(), (Lines{"SetInput behavior::heldContact 1 interrupt", "SetInput behavior::heldContact 0",
                                 "note grab 1"}));
}

TEST(PointerController, ReleaseWithoutAHoldNotesNothingAndFiresNothing) {
    ControllerSetup setup;
    setup.first_carry = "action::flower";
    Rig rig(setup);
    // The input is still set to 0, but without a start time there is no length to note, and the
    // release does not count as the first carry.
    rig.controller.hold(2.0, false);
    EXPECT_EQ(rig.take(), (Lines{"SetInput behavior::heldContact 0"}));
}

// A pair of names: the action that was fired, and the name the player reports when it ends.
struct Match {
    const char* pending;
    const char* reported;
    bool matches;
};

TEST(PointerController, ReactionDoneMatchesThePendingActionByItsScopedName) {
    // A scope may be missing on either side, but two different scopes do not match. The shorter
    // name has to be the whole part after "::", which rules out "lower" as a mere ending of
    // "flower", and an empty name matches nothing.
    const Match table[] = {
        {"action::flower", "flower", true},          {"action::flower", "action::flower", true},
        {"flower", "action::flower", true},          {"action::flower", "lower", false},
        {"action::flower", "other::flower", false},  {"action::flower", "action::flowerpot", false},
        {"action::flower", "", false},
    };
    for (const Match& row : table) {
        Rig rig(idle_every(10, 10));
        rig.controller.fire(1.0, row.pending);
        rig.take();
        rig.controller.handle_notices(2.0, {done(row.reported)});
        // A name that does not match has to leave the action pending, or a stray notice would free
        // the controller too early.
        EXPECT_EQ(rig.controller.pending_action().has_value(), !row.matches) << row.pending << " / " << row.reported;
        // The note carries the name as it was fired, not as it was reported.
        EXPECT_EQ(rig.take(), row.matches ? Lines{"note used " + std::string(row.pending)} : Lines{})
            << row.pending << " / " << row.reported;
        if (row.matches) {
            // The new idle time counts from the notice at 2.0, not from when the action was fired:
            // 2 + 10 = 12.
            EXPECT_EQ(rig.controller.next_time(), 12.0) << "idle timing resumes";
        }
    }
}

TEST(PointerController, AnUnusedActionEndsWithoutTheUsedNote) {
    Rig rig(idle_every(10, 10));
    rig.controller.fire(1.0, "action::wave");
    rig.take();
    // False means the action ended without being used: it stops being pending all the same, but
    // gives no note.
    rig.controller.handle_notices(2.0, {done("wave", false)});
    EXPECT_EQ(rig.controller.pending_action(), std::nullopt);
    EXPECT_EQ(rig.take(), Lines{});
}

TEST(PointerController, AnActionThatNeverEndsIsClearedAfterSixtySeconds) {
    Rig rig(idle_every(10, 10), {"action::wave"});
    rig.controller.fire(0.0, "action::wave");
    // Firing cancels the idle time due at 10, so the time-out at 0 + 60 is what the loop has to
    // wake for.
    EXPECT_EQ(rig.controller.next_time(), 60.0);
    rig.controller.run(59.9, false);
    EXPECT_EQ(rig.controller.pending_action(), "action::wave");
    rig.controller.run(60.0, false);
    EXPECT_EQ(rig.controller.pending_action(), std::nullopt);
    EXPECT_EQ(rig.controller.next_time(), 70.0) << "idle timing resumes";
}

TEST(PointerController, AnOldTimeOutDoesNotEndALaterAction) {
    Rig rig(idle_every(100, 100));
    rig.controller.fire(0.0, "action::a");
    // Ends the first action well before its time-out at 60. The second one has its own at 30 + 60
    // = 90, so the run at 60 must not touch it. With an interval of 100 no idle time falls in
    // between.
    rig.controller.handle_notices(5.0, {done("a")});
    rig.controller.fire(30.0, "action::b");
    rig.controller.run(60.0, false);
    EXPECT_EQ(rig.controller.pending_action(), "action::b");
    rig.controller.run(90.0, false);
    EXPECT_EQ(rig.controller.pending_action(), std::nullopt);
}

TEST(PointerController, IdleFiresACandidateAndAvoidsRepeatingTheLastAction) {
    Rig rig(idle_every(10, 10), {"action::wave", "action::yawn"});
    EXPECT_EQ(rig.controller.next_time(), 10.0);
    rig.controller.run(9.0, false);
    EXPECT_EQ(rig.take(), Lines{});
    rig.controller.run(10.0, false);
    Lines previous = rig.take();
    ASSERT_EQ(previous.size(), 1u);
    for (int round = 0; round < 4; ++round) {
        // Idle actions become pending like fired ones, so each has to end before the next may
        // start. Ending at 11 makes the next due at 21, and each round adds 20 seconds. Passing
        // false keeps a "note used" line out of the count.
        rig.controller.handle_notices(11.0 + 20 * round, {done(rig.controller.pending_action().value(), false)});
        rig.controller.run(21.0 + 20 * round, false);
        const Lines next = rig.take();
        ASSERT_EQ(next.size(), 1u);
        // With two candidates, avoiding the last action means strict alternation, so this holds
        // whatever the random numbers are.
        EXPECT_NE(next, previous) << "round " << round;
        previous = next;
    }
}

TEST(PointerController, IdleRepeatsTheOnlyCandidate) {
    Rig rig(idle_every(10, 10), {"action::wave"});
    // Avoiding a repeat must not leave the controller without a choice: with one candidate the
    // same action fires again.
    rig.controller.run(10.0, false);
    rig.controller.handle_notices(11.0, {done("wave", false)});
    rig.controller.run(21.0, false);
    EXPECT_EQ(rig.take(), (Lines{"Act action::wave", "Act action::wave"}));
}

TEST(PointerController, IdleWaitsWhileSuppressedHoveringOrBusy) {
    Rig rig(idle_every(10, 10), {"action::wave"});
    // A suppressed idle time is not kept for later but moved on by a full interval, 10 + 10 = 20,
    // so nothing fires at the moment the pause ends.
    rig.controller.run(10.0, true);
    EXPECT_EQ(rig.take(), Lines{}) << "paused or battery saver";
    EXPECT_EQ(rig.controller.next_time(), 20.0);

    rig.controller.hover(12.0, true);
    rig.controller.hold(13.0, true);
    // The drop sets a new idle time, 14 + 10 = 24, even though the pointer is still over the
    // character. The hover is then checked when that time comes, and pushes it on to 34.
    rig.controller.hold(14.0, false);
    rig.take();
    EXPECT_EQ(rig.controller.next_time(), 24.0);
    rig.controller.run(24.0, false);
    EXPECT_EQ(rig.take(), Lines{}) << "hovering";
    EXPECT_EQ(rig.controller.next_time(), 34.0);

    rig.controller.fire(30.0, "action::other");
    rig.controller.hover(31.0, false);
    rig.take();
    // Asks for the idle time itself, since next_time() also takes in the time-out of the pending
    // action. The end of the hover set it: 31 + 10 = 41.
    EXPECT_EQ(rig.controller.idle_due(), 41.0);
    rig.controller.run(41.0, false);
    EXPECT_EQ(rig.take(), Lines{}) << "an action is pending";
    EXPECT_EQ(rig.controller.idle_due(), 51.0);
}

TEST(PointerController, WithoutAnIdleIntervalNoIdleActionEverFires) {
    Rig rig(ControllerSetup{}, {"action::wave"});
    EXPECT_EQ(rig.controller.next_time(), std::nullopt);
    rig.controller.hover(1.0, true);
    rig.controller.hover(2.0, false);
    rig.controller.hold(3.0, true);
    rig.controller.hold(4.0, false);
    rig.controller.run(10000.0, false);
    EXPECT_EQ(rig.controller.next_time(), std::nullopt);
    // The hover ended before the carry began, yet its note stands after all four inputs, because
    // commands are listed ahead of notes.
    EXPECT_EQ(rig.take(), (Lines{"SetInput behavior::pointerHover 1", "SetInput behavior::pointerHover 0",
                                 "SetInput behavior::heldContact 1 interrupt", "SetInput behavior::heldContact 0",
                                 "note hover 1", "note grab 1"}));
}

TEST(PointerController, AZeroOrNegativeIntervalNeitherHangsNorSpins) {
    for (const auto& [lo, hi] : {std::pair{0.0, 0.0}, std::pair{-5.0, -5.0}}) {
        Rig rig(idle_every(lo, hi), {"action::wave"});
        rig.controller.run(3.0, true);
        ASSERT_TRUE(rig.controller.next_time().has_value());
        // The next time has to be strictly later than now. A time that is already reached makes
        // player_wait return 0, and the main loop would then run without a pause.
        EXPECT_GT(*rig.controller.next_time(), 3.0);
    }
}

TEST(PointerController, SelfInstalledInvitationAfterTheFirstClipForSixSeconds) {
    ControllerSetup setup;
    setup.self_installed = true;
    Rig rig(setup);
    // Two clips in one list still count as one first display.
    rig.controller.handle_notices(1.0, {clip("rest"), clip("rest")});
    EXPECT_EQ(rig.take(), Lines{"note first displayed"});
    // The invitation is due 2.5 seconds after the first clip: 1.0 + 2.5.
    EXPECT_EQ(rig.controller.next_time(), 3.5);
    rig.controller.run(3.4, false);
    EXPECT_EQ(rig.take(), Lines{});
    rig.controller.run(3.5, false);
    // The invitation borrows the hover input without a real pointer. It ends 6 seconds later, at
    // 9.5, and gives no hover note since the user did nothing.
    EXPECT_EQ(rig.take(), Lines{"SetInput behavior::pointerHover 1"});
    EXPECT_TRUE(rig.controller.invited());
    EXPECT_EQ(rig.controller.next_time(), 9.5);
    rig.controller.run(9.5, false);
    EXPECT_EQ(rig.take(), Lines{"SetInput behavior::pointerHover 0"});
    EXPECT_FALSE(rig.controller.invited());
}

TEST(PointerController, TheUserHoveringEndsOrPreventsTheInvitation) {
    ControllerSetup setup;
    setup.self_installed = true;
    {
        Rig rig(setup);
        rig.controller.handle_notices(1.0, {clip("rest")});
        rig.controller.run(3.5, false);
        // The real hover takes over the input that the invitation had set. If the end of the
        // invitation still sent 0 at 9.5, the character would stop reacting with the pointer over
        // it.
        rig.controller.hover(5.0, true);
        rig.take();
        rig.controller.run(9.5, false);
        EXPECT_EQ(rig.take(), Lines{}) << "the real hover stays";
    }
    {
        Rig rig(setup);
        rig.controller.handle_notices(1.0, {clip("rest")});
        // A carry before the invitation is due cancels it for good, even though the character is
        // still held at 3.5.
        rig.controller.hold(2.0, true);
        rig.take();
        rig.controller.run(3.5, false);
        EXPECT_EQ(rig.take(), Lines{});
        EXPECT_FALSE(rig.controller.invited());
    }
}

TEST(PointerController, IntroFiresAfterTheFirstClipAndIsNotedWhenItShows) {
    ControllerSetup setup;
    setup.intro = "action::hello";
    Rig rig(setup);
    rig.controller.handle_notices(2.0, {clip("rest")});
    // The intro waits 1.5 seconds after the first clip, 2.0 + 1.5, a second less than the
    // invitation does.
    rig.controller.run(3.5, false);
    EXPECT_EQ(rig.take(), (Lines{"Act action::hello", "note first displayed"}));
    // The intro counts as shown when the player reports its clip, not when the action is fired, so
    // one that does not get to the screen is not recorded as played.
    rig.controller.handle_notices(4.0, {clip("intro")});
    EXPECT_EQ(rig.take(), Lines{"note intro shown"});
    EXPECT_FALSE(rig.controller.start_intro(5.0)) << "once per installation";
}

TEST(PointerController, IntroPlayedInAnEarlierRunDoesNotFire) {
    ControllerSetup setup;
    setup.intro = "action::hello";
    setup.intro_played = true;
    Rig rig(setup);
    rig.controller.handle_notices(2.0, {clip("rest")});
    rig.controller.run(3.5, false);
    EXPECT_EQ(rig.take(), Lines{"note first displayed"});
}

TEST(PointerController, SelfInstalledWithAnIntroPlaysTheIntroInsteadOfTheInvitation) {
    ControllerSetup setup;
    setup.self_installed = true;
    setup.intro = "action::hello";
    Rig rig(setup);
    rig.controller.handle_notices(1.0, {clip("rest")});
    // At 3.5 both waits are over, the 1.5 seconds of the intro and the 2.5 of the invitation, so
    // this shows that the intro replaces the invitation rather than just coming first.
    rig.controller.run(3.5, false);
    EXPECT_EQ(rig.take(), (Lines{"Act action::hello", "note first displayed"}));
    EXPECT_FALSE(rig.controller.invited());
}

TEST(PointerController, AnIntroTimingOutIsRetriedSixTimesAtMost) {
    ControllerSetup setup;
    setup.intro = "action::hello";
    Rig rig(setup);
    rig.controller.handle_notices(0.0, {clip("rest")});
    rig.controller.run(1.5, false);
    rig.take();
    double now = 2.0;
    // The first play came before the loop. Time-outs 0 to 5 each lead to one more play, at most 8
    // seconds later; the seventh is noted and nothing follows, which makes seven plays in all.
    for (int i = 0; i < 7; ++i) {
        rig.controller.handle_notices(now, {player::Error{"clip_timeout", "intro"}});
        rig.controller.run(now + 8, false);
        const Lines expected = i < 6 ? Lines{"Act action::hello", "note error clip_timeout intro"}
                                     : Lines{"note error clip_timeout intro"};
        EXPECT_EQ(rig.take(), expected) << "timeout " << i;
        now += 10;
    }
}

TEST(PointerController, OtherErrorsAreOnlyNoted) {
    ControllerSetup setup;
    setup.intro = "action::hello";
    Rig rig(setup);
    // The failed clip belongs to another part, so the intro is left alone. A pose gives no note
    // here, not even the one for the first display.
    rig.controller.handle_notices(0.0, {player::Error{"clip_failed", "walk"}, player::Pose{"rest"}});
    EXPECT_EQ(rig.take(), Lines{"note error clip_failed walk"});
}

struct CandidateCase {
    const char* name;
    const char* delivery;
    std::vector<std::string> expected;
};

TEST(IdleCandidates, FromTheDeliveryActions) {
    // A key counts if it is text and starts with "action::", so "action:x" with one colon is left
    // out. Entries of the wrong type are skipped without an error, and the first row shows that
    // the order does not follow the document.
    const CandidateCase table[] = {
        {"sorted by bytes, intro removed",
         R"({"actions":{"z":{"input":"action::yawn"},"h":{"input":"action::hello"},"W":{"input":"action::Wave"}}})",
         {"action::Wave", "action::yawn"}},
        {"not an action key", R"({"actions":{"a":{"input":"behavior::rest"},"b":{"input":"action:x"}}})", {}},
        {"input not text", R"({"actions":{"a":{"input":5},"b":{"input":null},"c":{}}})", {}},
        {"member not an object", R"({"actions":{"a":"action::wave","b":["action::x"]}})", {}},
        {"actions not an object", R"({"actions":["action::wave"]})", {}},
        {"no actions", R"({"runtimeGraph":{}})", {}},
        {"not an object", R"([1,2])", {}},
    };
    for (const CandidateCase& row : table) {
        auto doc = json::parse(row.delivery);
        ASSERT_TRUE(doc.ok()) << row.name;
        EXPECT_EQ(idle_candidates(&doc.value(), std::string("action::hello")), row.expected) << row.name;
    }
    // A null document is allowed and gives an empty list, just like one without actions.
    EXPECT_EQ(idle_candidates(nullptr, std::nullopt), std::vector<std::string>{});
}

}  // namespace
}  // namespace torva::desktop
