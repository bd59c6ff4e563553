#include "win/main_loop.h"

#include <algorithm>
#include <cmath>

#include "core/os.h"
#include "core/watchdog.h"
#include "win/character_menu.h"
#include "win/crash_hooks.h"
#include "win/desktop_character.h"
#include "win/system_watch.h"
#include "win/upkeep_shell.h"

namespace torva::win {
namespace {

constexpr double kLongestWait = 3600.0;

void renew_deadline(double extra_seconds = 0.0) {
    set_watchdog_deadline(os::now_ms() + static_cast<std::uint64_t>((extra_seconds + 45.0) * 1000.0));
}

}  // namespace

LoopTimer::LoopTimer()
    : handle_(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS)) {}

LoopTimer::~LoopTimer() {
    if (handle_) CloseHandle(handle_);
}

void LoopTimer::sleep_for(double wait) {
    if (handle_) {
        LARGE_INTEGER due;
        const double ticks = std::ceil(wait * 1e7);
        due.QuadPart = -static_cast<LONGLONG>(std::max(ticks, 1.0));  // negative: relative, 100 ns
        if (SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, FALSE)) {
            MsgWaitForMultipleObjectsEx(1, &handle_, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            return;
        }
    }
    const double ms = std::clamp(std::ceil(wait * 1000.0), 0.0, 4294967295.0);
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(ms), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

BorrowCell<AppState>& app_state() {
    static thread_local BorrowCell<AppState> cell;
    return cell;
}

bool save_settings_logged(const AppState& state) {
    const auto saved = save_settings(state.settings_path, state.settings);
    if (!saved) log_line("[app] settings: " + saved.error());
    return saved.ok();
}

namespace {

// The system's notices in the order they came.
void handle_system_notices(AppState& state) {
    while (const auto notice = take_notice()) {
        carry_out(state, desktop::handle_notice(*notice, state.desktop, full_screen_game_in_front));
    }
}

// The player, its content, the frame on screen, what the player reported and
// the character's own timetable. Returns the character's wait.
double run_character(AppState& state, DesktopCharacter& character) {
    const double now = os::now_seconds();
    const bool paused = !state.desktop.playing;

    set_loop_phase(LoopPhase::Player);
    character.advance_player(now);

    if (character.present_due(state.redraw_requested)) {
        set_loop_phase(LoopPhase::Draw);
        state.redraw_requested = false;
        character.present();
    }

    set_loop_phase(LoopPhase::Shows);
    character.hand_notices(state, now);
    character.run_controller(state, now, paused);
    return character.wait(paused, now);
}

}  // namespace

double tick(AppState& state) {
    renew_deadline();
    set_loop_phase(LoopPhase::Notices);
    handle_system_notices(state);

    set_loop_phase(LoopPhase::Other);

    double wait = kLongestWait;  // nothing is due sooner without a character
    if (DesktopCharacter* character = state.character_on_desktop.get()) wait = run_character(state, *character);

    set_loop_phase(LoopPhase::Other);
    hand_notes(state);
    if (state.analytics) wait = std::min(wait, state.analytics->tick(os::now_seconds()));
    wait = std::min(wait, poll_updates(state.updater.get(), os::now_seconds()));
    state.queued_lines.write_all();
    return std::clamp(wait, 0.0, kLongestWait);
}

ExitReason run_main_loop(LoopTimer& timer) {
    for (;;) {
        renew_deadline();
        set_loop_phase(LoopPhase::Messages);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return ExitReason::Quit;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }

        set_loop_phase(LoopPhase::Deferred);
        while (const auto command = take_command()) {
            switch (command->kind) {
                case AppCommandKind::ShowMenu:
                    show_menu(command->argument);
                    break;
                case AppCommandKind::ExitForUpdate:
                    return ExitReason::Update;
                case AppCommandKind::ExitForInstaller:
                    return command->argument == 1 ? ExitReason::Uninstall : ExitReason::Reinstall;
            }
        }

        double wait = 1.0;
        if (auto state = app_state().borrow()) wait = tick(*state);
        if (has_commands()) continue;
        renew_deadline(std::max(wait, 0.0));
        set_loop_phase(LoopPhase::Waiting);
        if (wait <= 0.0) continue;
        timer.sleep_for(wait);
    }
}

void shutdown(ExitReason reason) {
    set_watchdog_deadline(0);
    std::optional<AppState> state = app_state().take();
    if (!state) return;
    log_line("[app] shutting down (" + std::string(exit_reason_name(reason)) + ")");
    if (state->character_on_desktop && state->debug)
        log_line("[app] frames presented: " + std::to_string(state->character_on_desktop->window().presents()));
    state->character_on_desktop.reset();
    publish_tray_icon(nullptr, 0);
    if (state->tray_icon) state->tray_icon->remove();
    state->queued_lines.write_all();
    if (state->analytics) {
        state->analytics->shutdown(exit_reason_name(reason), os::now_seconds(), std::chrono::seconds(3));
        log_line("[app] analytics closed");
    }
    if (save_settings_logged(*state)) log_line("[app] settings saved");
    install_downloaded_update(state->updater.get(), reason);
    log_line("[app] stopped");
}

}  // namespace torva::win
