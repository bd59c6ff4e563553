// The delivery refresh: the schedule of checks with its back-off, what each
// answer means for the player, and the keeping of new releases. The main
// loop gives it a turn with its clock; the fetch and the keeping run on their
// own threads, whose results it picks up on a later turn.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/refresh_threads.h"

namespace torva::content {

// What the refresh needs of the player; the player implements it.
class DeliveryPlayer {
public:
    virtual ~DeliveryPlayer() = default;
    // The delivery being played, or null when there is none.
    virtual const std::string* current_delivery() const = 0;
    // The first delivery, remote URLs as they are.
    virtual void load_delivery(std::string text) = 0;
    // Fresh URLs for the release being played; the player reports
    // "refresh_failed" or "refresh_mismatch" itself.
    virtual void refresh_urls(std::string text) = 0;
    // A new release, localised; applied at a clip boundary.
    virtual void switch_delivery(std::string text) = 0;
    // Becomes an `Error` notice.
    virtual void report_problem(std::string code, std::string detail) = 0;
};

// How the worker threads are started; tests hand in their own so that they
// decide when each result arrives.
struct RefreshStarts {
    std::function<CheckReceiver(const FetchConfig&)> check;
    std::function<KeepReceiver(const FetchedDelivery&)> keep;
};

inline constexpr double first_retry_seconds = 30.0;
inline constexpr double check_every_seconds = 3600.0;

// Times are seconds on the main loop's monotonic clock.
struct RefreshState {
    bool first_check_started = false;
    bool check_due = false;
    double next_check = 0.0;
    double retry_delay = first_retry_seconds;
    std::optional<CheckReceiver> check_in_flight;
    struct KeepInFlight {
        KeepReceiver receiver;
        bool switch_when_kept = false;
    };
    std::optional<KeepInFlight> keep_in_flight;
};

class Refresh {
public:
    // The real threads: fetches with `http`, keeps into `kept` (the one store
    // of the canvas, shared with the loader). `wake` is called from a worker
    // thread when its result is ready.
    Refresh(FetchConfig config, std::shared_ptr<const Kept> kept, Wake wake = {},
            std::shared_ptr<const HttpClient> http = nullptr);
    Refresh(FetchConfig config, RefreshStarts starts, bool woken);

    // One turn: takes the results that have arrived and hands them to the
    // player, and starts a check when one is due. Returns when it next wants
    // a turn: the next check, or soon while a thread runs and nothing wakes
    // the loop; none after `close`.
    std::optional<double> advance(double now, DeliveryPlayer& player);

    // Lets go of the running threads; their results go nowhere.
    void close();
    bool closed() const noexcept { return closed_; }

    const RefreshState& state() const noexcept { return state_; }
    const FetchConfig& config() const noexcept { return config_; }

    // Blocks until the running check or keep has sent its result or ended
    // (for tools and checks); the next turn takes it.
    void wait_for_thread();

    // How often a turn polls the threads when nothing wakes the loop.
    static constexpr double poll_seconds = 0.25;

private:
    void take_check_result(double now, DeliveryPlayer& player);
    void take_keep_result(double now, DeliveryPlayer& player);
    void on_check_result(double now, DeliveryPlayer& player, FetchedDelivery result);
    void on_check_failed(double now, DeliveryPlayer& player, std::string message);
    void schedule_hourly(double now);
    void start_check();

    FetchConfig config_;
    RefreshStarts starts_;
    bool woken_ = false;
    bool closed_ = false;
    RefreshState state_;
};

}  // namespace torva::content
