// The character on the desktop: its window, the player that fills it, and
// the pointer controller that turns the user's gestures and the character's
// own timetable into engine inputs. Lives in the application state from the
// end of start-up to shutdown; everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "content/kept.h"
#include "content/refresh.h"
#include "content/loader.h"
#include "desktop/character_pointer.h"
#include "desktop/desktop_watch.h"
#include "desktop/display_monitor.h"
#include "desktop/pointer_controller.h"
#include "media/mixer/audio_output.h"
#include "player/player.h"
#include "win/character_window.h"

namespace torva::win {

struct AppState;

class DesktopCharacter : private desktop::PlayerSeam, private content::DeliveryPlayer {
public:
    // Places and creates the window and its player. Null when the window
    // cannot be made: the program then runs with its tray icon only.
    static std::unique_ptr<DesktopCharacter> create(AppState& state, HINSTANCE instance);
    ~DesktopCharacter() override;
    DesktopCharacter(const DesktopCharacter&) = delete;
    DesktopCharacter& operator=(const DesktopCharacter&) = delete;

    // The tick's steps, in this order.
    void advance_player(double now);
    // Presents when the player has another frame or a redraw was asked for.
    bool present_due(bool redraw_requested) const;
    void present();
    void hand_notices(AppState& state, double now);
    void run_controller(AppState& state, double now, bool suppress_idle);
    // The tick's wait while the character is on screen.
    double wait(bool paused, double now) const;

    // What the system watch asks of the window.
    void show() { window_->show(); }
    void bring_to_front() { window_->bring_to_front(); }
    void keep_on_screen(AppState& state);
    void save_position(AppState& state);

    player::Player& player() noexcept { return *player_; }
    CharacterWindow& window() noexcept { return *window_; }
    const CharacterWindow& window() const noexcept { return *window_; }
    desktop::PointerController& controller() noexcept { return *controller_; }
    double scale() const noexcept { return scale_; }
    const std::shared_ptr<const content::Kept>& kept() const noexcept { return kept_; }

private:
    DesktopCharacter() = default;
    void send(engine::EngineCommand command) override { player_->send(std::move(command)); }
    const json::Value* delivery_document() const override { return player_->delivery_document(); }
    // The content refresh hands deliveries to the player.
    const std::string* current_delivery() const override {
        return player_->has_delivery() ? &player_->delivery_text() : nullptr;
    }
    void load_delivery(std::string text) override { player_->load_delivery(std::move(text)); }
    void refresh_urls(std::string text) override { player_->refresh_urls(text); }
    void switch_delivery(std::string text) override { player_->switch_delivery(std::move(text)); }
    void report_problem(std::string code, std::string detail) override {
        player_->report_problem(std::move(code), std::move(detail));
    }

    // The window's messages (each borrows the application state).
    void on_mouse_move(AppState& state, POINT cursor);
    void on_left_down(POINT at);
    void on_release(AppState& state);
    void on_mouse_leave(AppState& state);
    void on_dpi_changed(unsigned dpi, const RECT& suggested);
    void carry_out(AppState& state, const desktop::PointerReply& reply);

    double size_ = 0.0;  // the character's logical side
    double scale_ = 1.0;
    std::unique_ptr<CharacterWindow> window_;
    std::shared_ptr<media::AudioOutput> audio_;
    std::shared_ptr<const content::Kept> kept_;
    std::shared_ptr<content::Loader> loader_;
    std::unique_ptr<player::Player> player_;
    std::optional<content::Refresh> refresh_;
    std::optional<double> refresh_due_;
    std::optional<desktop::PointerController> controller_;
    desktop::CharacterPointer pointer_;
    std::uint64_t shown_serial_ = ~std::uint64_t{0};
};

// Carries out what a system notice or the pause rule asks of the shell.
void carry_out(AppState& state, const desktop::ShellSteps& steps);

// Hands the controller's notes to analytics and the settings.
void hand_notes(AppState& state);

}  // namespace torva::win
