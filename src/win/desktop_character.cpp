/*
 * Ties the character's window, player, content loading, sound and pointer controller together on
 * the main thread. Window messages become pointer calls, whose replies move the window and save
 * its position, while the controller's notes go on to analytics and the settings. The caller's
 * turn advances the player, runs the controller, presents when a new frame is due and asks wait()
 * how long it may sleep. The free carry_out applies shell steps to whichever parts exist. Handlers
 * that need the application state borrow it per message, so they lose messages that arrive while
 * it is lent.
 */
#include "win/desktop_character.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/os.h"
#include "desktop/next_random.h"
#include "desktop/notice_text.h"
#include "desktop/pacing.h"
#include "desktop/placement.h"
#include "win/app_events.h"
#include "win/app_state.h"
#include "win/message_window.h"
#include "win/monitors.h"
#include "win/wasapi_output.h"

namespace torva::win {
namespace {

desktop::Point to_point(POINT p) { return desktop::Point{p.x, p.y}; }

// The default output device, followed when it changes; without one the
// character plays silent until one appears.
std::shared_ptr<media::AudioOutput> open_audio() {
    return std::make_shared<media::AudioOutput>(open_wasapi_output, media::AudioOutput::steady_ns,
                                                watch_wasapi_devices);
}

}  // namespace

// Builds the parts in order of need: the window first, then loader and sound, the player that uses
// both, and last the controller. Only a missing window makes it return null; the destructor copes
// with the parts not yet made.
std::unique_ptr<DesktopCharacter> DesktopCharacter::create(AppState& state, HINSTANCE instance) {
    std::unique_ptr<DesktopCharacter> self(new DesktopCharacter());
    self->size_ = state.character.size;

    const auto monitors = gather_monitors();
    const desktop::Placement place =
        desktop::initial_placement(monitors, state.character.size, state.self_installed, state.settings.position);
    const desktop::Rect& r = place.window;

    CharacterWindowEvents events;
    // The handlers hold a plain pointer. That holds because this object owns the window and clears
    // the handlers first thing in its destructor.
    DesktopCharacter* me = self.get();
    // Each message borrows the state for its length; a message that arrives
    // while it is lent (a nested loop) is dropped.
    auto with_state = [](auto&& act) {
        if (auto loan = app_state().borrow()) act(*loan);
    };
    events.mouse_move = [me, with_state](POINT cursor) { with_state([&](AppState& s) { me->on_mouse_move(s, cursor); }); };
    events.left_down = [me](POINT at) { me->on_left_down(at); };
    events.left_up = [me, with_state] {
        with_state([&](AppState& s) {
            // A button-up without a press that began here is ignored.
            if (!me->pointer_.press_active()) return;
            // Releasing sends WM_CAPTURECHANGED before it returns. The state is lent at that
            // moment, so the capture_lost handler is dropped and on_release runs once, from the
            // line below.
            me->window_->release_capture();
            me->on_release(s);
        });
    };
    events.capture_lost = [me, with_state] { with_state([&](AppState& s) { me->on_release(s); }); };
    events.mouse_leave = [me, with_state] { with_state([&](AppState& s) { me->on_mouse_leave(s); }); };
    // Queued rather than opened here: the menu runs its own message loop and must not start inside
    // this handler or under a loan.
    events.right_up = [] { push_command(AppCommandKind::ShowMenu, 0); };
    events.dpi_changed = [me](unsigned dpi, const RECT& suggested) { me->on_dpi_changed(dpi, suggested); };

    self->window_ = CharacterWindow::create(instance, widen("Torva." + state.character.bundle_id + ".character"),
                                            widen(state.character.name), r.left, r.top,
                                            static_cast<int>(r.width()), std::move(events));
    if (!self->window_) {
        log_line("[app] cannot create the window: " + last_error());
        return nullptr;
    }
    self->scale_ = place.scale;

    // The content store of this canvas, shared by the loader and the keeping
    // of releases, and the player that draws into the window.
    self->kept_ = state.content.store;
    // The wake-up callbacks copy the bare handle, so they touch no application state; PostMessageW
    // may be called from any thread.
    const HWND wake_window = state.message_window;
    auto loader = content::Loader::start(self->kept_, [wake_window] { PostMessageW(wake_window, kWakeUp, 0, 0); });
    // A loader that fails to start is logged and left null, and the character is still created.
    if (loader) self->loader_ = std::shared_ptr<content::Loader>(std::move(loader.value()));
    else log_line("[app] the file workers cannot start: " + loader.error());
    self->audio_ = open_audio();

    player::PlayerSetup setup;
    const auto side = static_cast<std::uint32_t>(r.width());
    setup.width = side;
    setup.height = side;
    setup.sound_on = state.settings.sound_on();
    setup.clock = [] { return os::now_seconds(); };
    setup.loader = self->loader_;
    setup.audio = self->audio_;
    self->player_ = std::make_unique<player::Player>(std::move(setup));
    // The desktop may already call for a pause at start-up; without this the player would run
    // until the next SetPaused step.
    if (!state.desktop.playing) self->player_->set_paused(true);

    // A release kept whole from an earlier run plays before any network access.
    if (auto& kept = state.content.kept) {
        log_line("[app] playing the kept release " + kept->release_id);
        self->player_->load_delivery(std::move(kept->delivery));
        // The delivery has been moved out, so the emptied entry must not be played again.
        kept.reset();
    }

    self->refresh_.emplace(state.content.config, self->kept_, [wake_window] { PostMessageW(wake_window, kWakeUp, 0, 0); });

    // The controller drives the player through this object, so it is made after the player and
    // destroyed before it.
    self->controller_.emplace(desktop::controller_setup(state.character, state.settings, state.self_installed),
                              static_cast<desktop::PlayerSeam&>(*self), desktop::system_random_seed(), os::now_seconds());

    // A layered window has no picture until its surface is set, so it gets an empty one of the
    // right size before it is shown.
    self->window_->present_empty(static_cast<int>(side));
    self->window_->show();
    // A self-installed character stores its starting position at once instead of waiting for the
    // first move.
    if (state.self_installed) self->save_position(state);
    return self;
}

DesktopCharacter::~DesktopCharacter() {
    // Cut off the handlers first, so no message reaches members that are being taken down. The
    // window is null when create() failed to make it.
    if (window_) window_->clear_events();
    // The player first: its slots stop their decoding threads and voices
    // before the window and the sound output go.
    if (refresh_) refresh_->close();
    if (player_) player_->close();
    controller_.reset();
    player_.reset();
    loader_.reset();
    audio_.reset();
    window_.reset();
}

// Called before wait() in a turn, because it stores the time at which the content refresh wants to
// run next.
void DesktopCharacter::advance_player(double now) {
    player_->poll();
    player_->tick();
    refresh_due_ = refresh_->advance(now, *this);
}

// With serial 7 shown and the player at 8, a present is due; at equal serials only a requested
// redraw makes it due.
bool DesktopCharacter::present_due(bool redraw_requested) const {
    return redraw_requested || player_->frame_serial() != shown_serial_;
}

void DesktopCharacter::present() {
    // Remembering the serial keeps present_due() false until the player has another frame.
    shown_serial_ = player_->frame_serial();
    window_->present(player_->current_frame());
}

// Takes the earliest of three optional times. With the controller at 12.0, the player at 10.5 and
// no refresh due, next is 10.5; if all are empty, player_wait gets no time at all.
double DesktopCharacter::wait(bool paused, double now) const {
    desktop::PlayerPace pace;
    pace.slot_current = player_->slot_current();
    pace.still_held = player_->holding_still();
    pace.first_content_asked = player_->first_content_requested();
    std::optional<double> next = controller_->next_time();
    for (const auto& other : {player_->next_wake(), refresh_due_}) {
        if (other) next = next ? std::min(*next, *other) : *other;
    }
    return desktop::player_wait(pace, paused, next, now);
}

void DesktopCharacter::keep_on_screen(AppState& state) {
    const auto monitors = gather_monitors();
    const auto moved = desktop::keep_on_screen(to_rect(window_->rect()), monitors, size_);
    // No correction means no move and no write to the settings file.
    if (!moved) return;
    window_->move_to(moved->window.left, moved->window.top);
    save_position(state);
}

void DesktopCharacter::save_position(AppState& state) {
    const auto monitors = gather_monitors();
    const auto position = desktop::position_to_save(to_rect(window_->rect()), monitors);
    // When there is no position to save, the one already in the settings stays.
    if (!position) return;
    state.settings.position = *position;
    save_settings_logged(state);
}

void DesktopCharacter::carry_out(AppState& state, const desktop::PointerReply& reply) {
    if (reply.capture) window_->capture();
    if (reply.track_leave) window_->track_leave();
    if (reply.move_window) window_->move_to(reply.move_window->x, reply.move_window->y);
    if (reply.keep_on_screen_and_save) {
        const RECT before = window_->rect();
        const desktop::Relocation settled = desktop::settle_after_drop(to_rect(before), gather_monitors(), size_);
        // Compared with the rectangle read before settling, so a drop that needs no correction
        // causes no extra move.
        if (settled.window.left != before.left || settled.window.top != before.top)
            window_->move_to(settled.window.left, settled.window.top);
        // Independent of the move above: a drop that stays where it is can still have a position
        // to save.
        if (settled.saved) {
            state.settings.position = *settled.saved;
            save_settings_logged(state);
        }
    }
}

void DesktopCharacter::on_mouse_move(AppState& state, POINT) {
    // The user is evidently at the desktop, whatever the flags say.
    win::carry_out(state, desktop::desktop_in_use(state.desktop));
    POINT cursor{};
    // The message's own position is ignored. Mouse messages can wait in the queue, and a drag
    // should follow where the cursor is now.
    GetCursorPos(&cursor);
    carry_out(state, pointer_.move(os::now_seconds(), to_point(cursor), scale_, *controller_));
    hand_notes(state);
}

// Borrows no application state, so a press counts even while the state is lent elsewhere.
void DesktopCharacter::on_left_down(POINT at) {
    const RECT r = window_->rect();
    if (pointer_.press(to_point(at), desktop::Point{r.left, r.top}).capture) window_->capture();
}

// Reached from a button-up and from lost capture alike, so a drag that another window interrupts
// is finished too.
void DesktopCharacter::on_release(AppState& state) {
    carry_out(state, pointer_.release(os::now_seconds(), window_->under_cursor(), *controller_));
    hand_notes(state);
}

void DesktopCharacter::on_mouse_leave(AppState& state) {
    pointer_.leave(os::now_seconds(), *controller_);
    hand_notes(state);
}

// Moving the window to another monitor can send this message from inside move_to, while the state
// is lent. The handler borrows nothing, so the change is not dropped.
void DesktopCharacter::on_dpi_changed(unsigned dpi, const RECT& suggested) {
    const desktop::DpiChange change =
        desktop::dpi_change(static_cast<std::uint16_t>(dpi), to_rect(suggested), size_, pointer_.press_active());
    scale_ = change.scale;
    const auto side = static_cast<std::uint32_t>(change.drawing_side);
    // Only the player's drawing size and the window's position are set here; move_to leaves the
    // window's size alone.
    player_->set_drawing_size(side, side);
    if (change.move_to) window_->move_to(change.move_to->x, change.move_to->y);
}

void DesktopCharacter::hand_notices(AppState& state, double now) {
    const std::vector<player::Notice> notices = player_->take_notices();
    if (notices.empty()) return;
    if (state.debug) {
        for (const player::Notice& notice : notices) log_line("[app] " + desktop::notice_debug_text(notice));
    }
    // Reached only with at least one notice, whether or not debug logging is on.
    controller_->handle_notices(now, notices);
}

void DesktopCharacter::run_controller(AppState& state, double now, bool suppress_idle) {
    const auto due = controller_->next_time();
    // Cheap to call every turn: with the next time at 20.0, a turn at 19.9 returns here and one at
    // 20.0 runs.
    if (!due || *due > now) return;
    controller_->run(now, desktop::idle_suppressed(suppress_idle, system_status_flag()));
    // Handed on at once, so analytics and settings learn of this run in the same turn.
    hand_notes(state);
}

// Applies the steps in list order. Those aimed at the character, the tray icon or the system watch
// are skipped while that part is absent; log lines are written regardless.
void carry_out(AppState& state, const desktop::ShellSteps& steps) {
    DesktopCharacter* character = state.character_on_desktop.get();
    for (const desktop::ShellStep& step : steps) {
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, desktop::step::Redraw>) {
                    // Only raises a flag; the drawing waits until the caller asks present_due().
                    if (character) state.redraw_requested = true;
                } else if constexpr (std::is_same_v<S, desktop::step::Show>) {
                    if (character) character->show();
                } else if constexpr (std::is_same_v<S, desktop::step::BringToFront>) {
                    if (character) character->bring_to_front();
                } else if constexpr (std::is_same_v<S, desktop::step::KeepOnScreen>) {
                    if (character) character->keep_on_screen(state);
                } else if constexpr (std::is_same_v<S, desktop::step::RegisterDisplayState>) {
                    if (state.system_watch) state.system_watch->register_display_state();
                } else if constexpr (std::is_same_v<S, desktop::step::AddTrayIcon>) {
                    if (state.tray_icon) state.tray_icon->add();
                } else if constexpr (std::is_same_v<S, desktop::step::SetPaused>) {
                    // Leaves the visitor for this one step; the loop goes on with the next.
                    if (!character) return;
                    character->player().set_paused(s.paused);
                    // Nothing is drawn while paused: the count says so.
                    if (state.debug) log_line("[app] frames presented: " + std::to_string(character->window().presents()));
                } else if constexpr (std::is_same_v<S, desktop::step::Log>) {
                    log_line(s.line);
                }
            },
            step);
    }
}

// The time passed must come from the same clock as state.start_time, because record_notes
// subtracts one from the other.
void hand_notes(AppState& state) {
    if (DesktopCharacter* character = state.character_on_desktop.get())
        record_notes(state, character->controller().take_notes(), os::now_seconds());
}

}  // namespace torva::win
