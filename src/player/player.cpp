/*
 * Holds the player's clock, the choice of the picture to draw, the sound setting and the shutdown.
 * Engine time is the accumulated seconds plus, while running, the time since start_; now_ms and
 * next_wake convert between it and the application's clock. The picture comes from the current
 * slot or else from the held frame, and note_frame turns changes of either into one serial.
 */
#include "player/player.h"

#include <cmath>
#include <limits>

namespace torva::player {

// Members are initialised in the header's order, so audio_ and replay_ are already set when the
// slots take them.
Player::Player(PlayerSetup setup)
    : clock_(std::move(setup.clock)),
      loader_(std::move(setup.loader)),
      audio_(std::move(setup.audio)),
      replay_(std::move(setup.replay)),
      slots_{std::make_unique<Slot>(0, audio_.get(), setup.start_decoding, replay_),
             std::make_unique<Slot>(1, audio_.get(), setup.start_decoding, replay_)},
      width_(setup.width),
      height_(setup.height),
      sound_on_(setup.sound_on) {
    if (!clock_) clock_ = [] { return 0.0; };
}

Player::~Player() { close(); }

std::uint64_t Player::now_ms() const {
    const double seconds = accumulated_ + (running_ ? std::max(0.0, now() - start_) : 0.0);
    const double ms = std::floor(seconds * 1000.0);
    if (!(ms > 0.0)) return 0;  // also NaN
    // Converting a double beyond the integer's range is undefined, so it is capped first.
    if (ms >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(ms);
}

// A current slot without a frame gives null, even when a held picture exists.
const media::Frame* Player::current_frame() const {
    if (current_) {
        const auto& frame = slots_[*current_]->frame();
        return frame ? &*frame : nullptr;
    }
    return held_frame_ ? &*held_frame_ : nullptr;
}

void Player::note_frame() {
    const std::tuple<int, std::uint64_t, std::uint64_t> key{
        current_ ? static_cast<int>(*current_) : -1, current_ ? slots_[*current_]->frame_serial() : 0,
        current_ ? 0 : held_serial_};
    // The key names the source as well as its serial, so switching slots counts as a change even
    // when both serials are equal.
    if (key != frame_key_) {
        frame_key_ = key;
        ++frame_serial_;
    }
}

std::vector<Notice> Player::take_notices() {
    std::vector<Notice> taken;
    taken.swap(notices_);
    return taken;
}

void Player::set_sound(bool on) {
    sound_on_ = on;
    for (std::size_t i = 0; i < 2; ++i)
        if (requests_[i]) update_muting(i);
    // The user's Sound setting silences the sound files as well.
    if (!on) stop_sounds(false);
}

void Player::update_muting(std::size_t index) {
    if (!requests_[index]) return;
    const ClipEntry* entry = catalogue_.edge(requests_[index]->clip);
    const bool heard = sound_on_ && entry && entry->has_audio;
    slots_[index]->set_muted(!heard, now());
}

void Player::set_drawing_size(std::uint32_t width, std::uint32_t height) {
    width_ = width;
    height_ = height;
    if (replay_) replay_->keep_size(width, height);
}

void Player::allow_start() {
    start_allowed_ = true;
    maybe_start_engine();
    note_frame();
}

std::optional<double> Player::next_wake() const {
    if (!engine_started_ || paused() || closed_ || !deadline_ || !running_) return std::nullopt;
    // The inverse of now_ms: with start_ 10, accumulated_ 0.5 and a deadline of 2000 ms, the wake
    // is at 11.5.
    return start_ + static_cast<double>(*deadline_) / 1000.0 - accumulated_;
}

void Player::report_problem(std::string code, std::string detail) {
    if (closed_) return;
    notices_.push_back(Error{std::move(code), std::move(detail)});
}

void Player::close() {
    // The destructor calls this too, so a second call must do nothing.
    if (closed_) return;
    closed_ = true;
    for (auto& slot : slots_) slot->unload();
    stop_sounds(false);
    cancel_where([](const PendingLoad&) { return true; });
    requests_ = {};
    hold_.reset();
    current_.reset();
    deadline_.reset();
    queue_.clear();
}

}  // namespace torva::player
