/*
 * Decides whether the character plays and returns the resulting work as an ordered list of steps
 * instead of doing it. Each notice updates the flags in DesktopState, and where they may have
 * changed apply_pause_rule compares the outcome with the stored playing value. Signs of use, such
 * as a second start, clear stale flags through the same rule.
 */
#include "desktop/desktop_watch.h"

#include "desktop/system_notice.h"

namespace torva::desktop {

namespace {

const char* text(bool v) { return v ? "true" : "false"; }

void use_desktop(DesktopState& state, ShellSteps& steps) {
    // Returning early keeps repeated calls from filling the log and asking for redraws when
    // nothing is stale.
    if (!state.locked && !state.screen_off && !state.asleep) return;
    steps.push_back(step::Log{"[app] the desktop is in use: not locked, screen on, awake"});
    // The full-screen flag is left as it is, so a running game still keeps the character paused.
    state.locked = state.screen_off = state.asleep = false;
    apply_pause_rule(state, steps);
    steps.push_back(step::Redraw{});
}

// Calling an empty std::function would throw; without a query no game is assumed.
bool ask(const FullScreenQuery& full_screen) { return full_screen ? full_screen() : false; }

}  // namespace

bool is_full_screen_game(std::optional<int> notification_state) noexcept {
    // An empty optional never equals a value, so a failed query yields false.
    return notification_state == quns_running_d3d_full_screen;
}

void apply_pause_rule(DesktopState& state, ShellSteps& steps) {
    const bool should_play = !state.locked && !state.screen_off && !state.full_screen && !state.asleep;
    // Steps arise only when the outcome flips: locking the session while the screen is already off
    // adds neither a log line nor a SetPaused.
    if (should_play == state.playing) return;
    state.playing = should_play;
    if (should_play) {
        steps.push_back(step::Log{"[app] playing again"});
    } else {
        steps.push_back(step::Log{std::string("[app] paused (locked ") + text(state.locked) + ", screen off " +
                                  text(state.screen_off) + ", full-screen game " + text(state.full_screen) +
                                  ", asleep " + text(state.asleep) + ")"});
    }
    steps.push_back(step::SetPaused{!should_play});
}

ShellSteps desktop_in_use(DesktopState& state) {
    ShellSteps steps;
    use_desktop(state, steps);
    return steps;
}

ShellSteps handle_notice(SystemNotice notice, DesktopState& state, const FullScreenQuery& full_screen) {
    ShellSteps steps;
    const DecodedNotice n = decode_notice(notice);
    // An unrecognised notice leaves the state untouched and returns no steps.
    if (!n.kind) return steps;
    switch (*n.kind) {
        case NoticeKind::SessionChange:
            if (n.code == wts_console_connect || n.code == wts_session_unlock) {
                state.locked = false;
                // Requested even if another flag, such as a dark screen, still keeps playback
                // paused.
                steps.push_back(step::Redraw{});
                apply_pause_rule(state, steps);
            } else if (n.code == wts_console_disconnect || n.code == wts_session_lock) {
                state.locked = true;
                apply_pause_rule(state, steps);
            }
            break;
        case NoticeKind::ScreenPower:
            // Zero alone means off; any other flag value counts as on.
            state.screen_off = n.flag == 0;
            if (!state.screen_off) steps.push_back(step::Redraw{});
            apply_pause_rule(state, steps);
            break;
        case NoticeKind::Suspend:
            steps.push_back(step::Log{"[app] the computer goes to sleep"});
            state.asleep = true;
            apply_pause_rule(state, steps);
            break;
        case NoticeKind::Resume:
            steps.push_back(step::Log{"[app] the computer woke up"});
            // Only sleep ends here. A session that was locked stays locked, and playback waits for
            // the unlock.
            state.asleep = false;
            steps.push_back(step::RegisterDisplayState{});
            steps.push_back(step::Show{});
            steps.push_back(step::KeepOnScreen{});
            // Asked again before the pause rule runs, so that an answer from before the sleep does
            // not decide.
            state.full_screen = ask(full_screen);
            apply_pause_rule(state, steps);
            steps.push_back(step::Redraw{});
            break;
        case NoticeKind::DisplaysChanged:
            steps.push_back(step::KeepOnScreen{});
            steps.push_back(step::Redraw{});
            break;
        case NoticeKind::SecondInstance:
            steps.push_back(step::Show{});
            steps.push_back(step::KeepOnScreen{});
            use_desktop(state, steps);
            // use_desktop adds its own Redraw only when a flag was stale; this one covers the
            // other case, so the list can hold two.
            steps.push_back(step::Redraw{});
            break;
        case NoticeKind::ForegroundChanged:
            steps.push_back(step::BringToFront{});
            // The new answer must be stored first, because the pause rule reads it from the state.
            state.full_screen = ask(full_screen);
            apply_pause_rule(state, steps);
            break;
        case NoticeKind::TaskbarCreated:
            steps.push_back(step::AddTrayIcon{});
            break;
    }
    return steps;
}

}  // namespace torva::desktop
