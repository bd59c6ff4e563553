// The player makes the character move: it drives the behaviour engine on its
// own clock, turns the engine's requests into clips in two slots, stills and
// sounds, reports back what really happened, and collects notices for the
// application. A plain main-thread object: it starts no threads besides its
// slots' decoding threads, and reaches files only through the loader.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "content/loader.h"
#include "core/json.h"
#include "engine/engine.h"
#include "media/mixer/audio_output.h"
#include "media/sound/clip_sound.h"
#include "media/video/frame.h"
#include "player/clip_catalogue.h"
#include "player/notice.h"
#include "player/slot.h"

namespace torva::player {

// One request to show something: a clip of an edge in a slot, or a hold.
struct ClipRequest {
    std::string clip;                 // the edge id, or "still:" + node id for a hold
    std::optional<std::string> file;  // the source chosen for the drawing size
    double rate = 1.0;
    std::uint64_t request_id = 0;
    bool transition = false;
    bool opening = false;   // made to put the first picture up before the engine starts
    bool reported = false;  // its end was reported to the engine
};

enum class PauseReason : std::uint8_t { System = 0, User = 1 };

struct PlayerSetup {
    std::uint32_t width = 0;  // the drawing size in pixels
    std::uint32_t height = 0;
    bool sound_on = true;
    std::function<double()> clock;  // the application's monotonic clock, in seconds
    // The player's own: it chooses the job ids, so nobody else submits to it.
    // Without one every file fails to load.
    std::shared_ptr<content::Loader> loader;
    // Absent without sound output. Shared so that it outlives the slots that
    // play through it, whatever order the owners are destroyed in.
    std::shared_ptr<media::AudioOutput> audio;
    // How a slot starts a clip's decoding thread (checks replace it).
    Slot::StartDecoding start_decoding = media::start_decoding;
    // Whole loop passes kept for replay; null decodes every pass.
    std::shared_ptr<media::ReplayCache> replay = media::process_replay_cache();
};

// A pause this long lets go of the kept passes: memory matters more than the
// first pass's decode once the character has been away this long.
inline constexpr double kReplayDropAfterPauseSeconds = 60.0;

class Player {
public:
    explicit Player(PlayerSetup setup);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Deliveries.

    // Loads the first delivery as it is (remote URLs are fetched on demand).
    // A delivery that cannot be loaded becomes an Error notice (the engine
    // error's code and message) and the character has no behaviour.
    bool load_delivery(std::string text);
    bool has_delivery() const noexcept { return engine_.has_value(); }
    // The text of the current delivery, empty without one.
    const std::string& delivery_text() const noexcept { return delivery_text_; }
    // The current delivery as a JSON tree (for its `actions`), or null.
    const json::Value* delivery_document() const noexcept { return document_ ? &*document_ : nullptr; }
    // The same release with new media URLs: the catalogue takes the new
    // files and stills, pending loads are asked again with the new URLs, and
    // files already loaded stay. "refresh_failed" when the text does not
    // parse, "refresh_mismatch" when it is another release.
    void refresh_urls(std::string_view text);
    // A new delivery to switch to. It is loaded at once (an Error notice
    // when it cannot be, and the old one stays) and applied between batches
    // at the next clip boundary where the clip would only start again:
    // the slots' requests are dropped, the clock restarts at 0, and Start
    // and the current inputs reach the new engine first. Before the engine
    // has started it is applied at once.
    void switch_delivery(std::string text);
    // A problem of the application's (a failed refresh) as an Error notice.
    void report_problem(std::string code, std::string detail);

    // The turn.

    // A command for the engine: kept and given again after Start while the
    // first picture is not up, held back while paused, dropped when closed
    // or without a delivery.
    void send(engine::EngineCommand command);
    // Acts on every result the loader has delivered.
    void poll();
    // Updates both slots and reacts to them, then sends Tick when due.
    void tick();
    // What to draw: the current slot's frame, or the held still (a hold
    // without a still keeps the last picture); null when there is none.
    const media::Frame* current_frame() const;
    // Changes whenever another frame becomes the one to draw.
    std::uint64_t frame_serial() const noexcept { return frame_serial_; }
    std::vector<Notice> take_notices();

    // Settings and state.

    void set_paused(bool paused, PauseReason reason = PauseReason::System);
    void set_sound(bool on);
    // Later loads are decoded at this size; what is loaded stays as it is.
    void set_drawing_size(std::uint32_t width, std::uint32_t height);
    void allow_start();
    // When the engine wants its next Tick, in application seconds; none
    // while it waits on nothing, is not started, paused or closed.
    std::optional<double> next_wake() const;
    // Shutting down: later events are dropped and both slots let go.
    void close();

    // For the application's pacing.
    bool slot_current() const noexcept { return current_.has_value(); }
    // A hold is shown (its still, or the last picture kept).
    bool holding_still() const noexcept { return !current_ && held_frame_.has_value(); }
    bool first_content_requested() const noexcept { return opening_requested_; }
    bool engine_started() const noexcept { return engine_started_; }
    bool paused() const noexcept { return paused_[0] || paused_[1]; }

    // The player's engine time in milliseconds.
    std::uint64_t now_ms() const;
    const Slot& slot(std::size_t index) const { return *slots_[index]; }
    const std::optional<ClipRequest>& request(std::size_t index) const { return requests_[index]; }
    const std::optional<ClipRequest>& hold_request() const { return hold_; }
    std::size_t pending_loads() const noexcept { return pending_.size(); }
    // The sound-file voices started and not stopped: (looping, one-shot).
    std::pair<std::size_t, std::size_t> sound_voices() const;

private:
    struct PendingLoad {
        enum class Kind : std::uint8_t { SlotClip, Preload, Still, Sound } kind = Kind::SlotClip;
        std::string source;
        std::size_t slot = 0;           // SlotClip
        std::uint64_t request_id = 0;   // SlotClip, Still
        std::string edge;               // Preload, Sound
        std::string node;               // Still
        bool opening = false;           // Still
        float volume = 1.0f;            // Sound
        bool loop = false;              // Sound
    };
    struct SoundVoice {
        std::uint64_t id = 0;
        bool looping = false;
    };

    double now() const { return clock_(); }
    std::uint64_t generation() const noexcept { return counter_; }
    std::size_t other_slot() const noexcept { return current_ ? 1 - *current_ : 0; }

    // Commands and events (player_commands.cpp).
    void process(engine::EngineCommand command);
    void handle_event(const engine::EngineEvent& event);
    void play_clip(const engine::PlayClip& play);
    void on_preload(const std::string& edge);
    void play_sound(const std::string& edge);
    void stop_sounds(bool loops_only);
    void on_problem(const engine::Problem& problem);
    void after_batch();
    void run_preloader();
    void recompute_deadline();

    // Requests (player_requests.cpp).
    void start_clip_request(const std::string& edge, double rate, bool transition, bool opening);
    void start_hold_request(const std::string& node, bool opening);
    void show_hold(const std::string& node, std::optional<media::Frame> still, bool opening);
    void switch_to(std::size_t index);
    void clip_start_notices(const ClipRequest& request);
    void react(std::size_t index, SlotUpdate update);
    void drop_request(std::size_t index);
    void update_muting(std::size_t index);
    void start_voice(const media::ClipSound& sound, float volume, bool loop);

    // Loads (player_loads.cpp).
    std::uint64_t submit(PendingLoad load, content::LoadKind kind);
    void cancel_where(const std::function<bool(const PendingLoad&)>& unwanted);
    void on_result(content::LoadResult result);

    // Starting, pausing, deliveries (player_start.cpp).
    void choose_opening();
    void first_clip_ready();
    void maybe_start_engine();
    void pause_now();
    void resume_now();
    bool apply_delivery(std::string text, bool report_failure);
    // True when the new delivery restarted the engine.
    bool apply_waiting_delivery();
    void note_frame();

    std::function<double()> clock_;
    std::shared_ptr<content::Loader> loader_;
    std::shared_ptr<media::AudioOutput> audio_;  // before the slots: destroyed after them
    std::shared_ptr<media::ReplayCache> replay_;
    std::array<std::unique_ptr<Slot>, 2> slots_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;

    // The delivery.
    std::optional<engine::Engine> engine_;
    std::optional<engine::Engine> pristine_;  // as loaded: the opening picture is chosen on a copy
    ClipCatalogue catalogue_;
    std::string delivery_text_;
    std::optional<json::Value> document_;
    std::optional<std::string> waiting_delivery_;
    std::optional<ClipCatalogue> waiting_catalogue_;
    std::optional<engine::PlayClip> deferred_clip_;

    // The player clock.
    bool running_ = false;
    double start_ = 0.0;
    double accumulated_ = 0.0;

    // The engine's commands.
    std::deque<engine::EngineCommand> queue_;
    bool busy_ = false;
    std::vector<engine::EngineCommand> kept_;
    std::vector<engine::EngineCommand> deferred_;
    // The inputs the application set, in the order first set: given again
    // to a new delivery's engine.
    std::vector<engine::SetInput> inputs_;
    std::uint64_t counter_ = 0;
    std::optional<std::uint64_t> deadline_;

    // What is shown.
    std::array<std::optional<ClipRequest>, 2> requests_;
    std::array<std::string, 2> slot_sources_;  // the source each slot's clip came from
    std::optional<ClipRequest> hold_;
    std::optional<std::size_t> current_;
    std::optional<media::Frame> held_frame_;
    std::optional<std::string> preload_loop_;
    std::uint64_t frame_serial_ = 0;
    std::tuple<int, std::uint64_t, std::uint64_t> frame_key_{-1, 0, 0};
    std::uint64_t held_serial_ = 0;

    // Sounds.
    std::vector<SoundVoice> voices_;
    std::uint64_t next_voice_ = 0;
    std::map<std::string, media::ClipSound, std::less<>> sounds_;  // decoded, by source

    // Loads.
    std::map<std::uint64_t, PendingLoad> pending_;
    std::uint64_t next_job_ = 0;

    std::vector<Notice> notices_;
    bool engine_started_ = false;
    bool first_clip_ready_ = false;
    bool opening_requested_ = false;
    bool start_allowed_ = true;
    bool sound_on_ = true;
    std::array<bool, 2> paused_{false, false};
    double paused_at_ = 0.0;
    void drop_replay_after_long_pause();
    bool closed_ = false;
};

}  // namespace torva::player
