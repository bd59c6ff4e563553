/*
 * Keeps the playing delivery up to date as a small state machine that `advance` drives. A check
 * fetches the delivery, a good result starts a keep that stores its files, and the end of either
 * sets the time of the next check. At most one of the two is in flight, each behind a one-shot
 * receiver that is polled without blocking. `advance` returns the time at which it wants to be
 * called again, or nothing when it has no time to wait for.
 */
#include "content/refresh.h"

#include <algorithm>

#include "content/same_release.h"
#include "core/json.h"
#include "core/log.h"
#include "engine/engine.h"

namespace torva::content {

Refresh::Refresh(FetchConfig config, std::shared_ptr<const Kept> kept, Wake wake,
                 std::shared_ptr<const HttpClient> http)
    : config_(std::move(config)), woken_(static_cast<bool>(wake)) {
    if (!http) http = std::make_shared<const HttpClient>();
    // The `content::` prefix is needed because the member `start_check` hides the free function. A
    // missing client must be filled in before this capture copies it.
    starts_.check = [http, wake](const FetchConfig& c) { return content::start_check(c, http, wake); };
    starts_.keep = [kept = std::move(kept), wake](const FetchedDelivery& result) {
        return content::start_keep(kept, result, wake);
    };
}

// Pass `woken` as true only if a finished check or keep leads to a call of `advance`, which then
// gives no polling time while one is running.
Refresh::Refresh(FetchConfig config, RefreshStarts starts, bool woken)
    : config_(std::move(config)), starts_(std::move(starts)), woken_(woken) {}

std::optional<double> Refresh::advance(double now, DeliveryPlayer& player) {
    if (closed_) return std::nullopt;
    // The check comes first, so a keep that its result starts is already polled in this same call.
    if (state_.check_in_flight) take_check_result(now, player);
    if (state_.keep_in_flight) take_keep_result(now, player);

    // Worked out after both results are taken, so work that has just ended no longer blocks a
    // check that is due.
    const bool idle = !state_.check_in_flight && !state_.keep_in_flight;
    if (!state_.first_check_started) {
        state_.first_check_started = true;
        start_check();
    } else if (idle && state_.check_due && now >= state_.next_check) {
        start_check();
    }

    if (state_.check_in_flight || state_.keep_in_flight) {
        if (woken_) return std::nullopt;
        return now + poll_seconds;
    }
    if (state_.check_due) return state_.next_check;
    return std::nullopt;
}

void Refresh::close() {
    closed_ = true;
    // Only the receivers are dropped; a thread still at work is not stopped, and its late message
    // goes nowhere.
    state_.check_in_flight.reset();
    state_.keep_in_flight.reset();
}

void Refresh::wait_for_thread() {
    if (state_.check_in_flight) state_.check_in_flight->wait();
    else if (state_.keep_in_flight) state_.keep_in_flight->receiver.wait();
}

void Refresh::start_check() {
    log_line("[app] checking " + request_url(config_.url, config_.target));
    // Cleared while the check runs; `on_check_failed` or `schedule_hourly` sets it again on each
    // way the check or keep can end.
    state_.check_due = false;
    state_.check_in_flight.emplace(starts_.check(config_));
}

void Refresh::take_check_result(double now, DeliveryPlayer& player) {
    auto polled = state_.check_in_flight->poll();
    if (std::holds_alternative<Waiting>(polled)) return;
    state_.check_in_flight.reset();
    if (std::holds_alternative<Ended>(polled)) return on_check_failed(now, player, "the check stopped");
    DeliveryResult& result = std::get<DeliveryResult>(polled);
    if (const std::string* message = result.message()) return on_check_failed(now, player, *message);
    on_check_result(now, player, std::move(*std::get_if<FetchedDelivery>(&result.outcome)));
}

void Refresh::on_check_result(double now, DeliveryPlayer& player, FetchedDelivery result) {
    // Parsed only to prove the text is valid JSON before the player gets it; the value itself is
    // dropped.
    if (auto parsed = json::parse(result.delivery); !parsed)
        return on_check_failed(now, player, parsed.error().located());

    log_line("[app] fetched release \"" + result.release_id + "\"");
    bool switch_when_kept = false;
    // With nothing loaded, the delivery goes to the player at once and its files are kept behind
    // it. The same release only gets its URLs refreshed. A different one must pass a trial load
    // and is switched to once its files are kept.
    if (const std::string* current = player.current_delivery()) {
        if (same_release(*current, result.delivery)) {
            player.refresh_urls(result.delivery);
        } else if (auto trial = engine::Engine::load(result.delivery); !trial) {
            // The release cannot be played: the old one stays, and nothing
            // of the new one is kept.
            player.report_problem(trial.error().code, trial.error().message);
            return schedule_hourly(now);
        } else {
            switch_when_kept = true;
        }
    } else {
        player.load_delivery(result.delivery);
    }
    state_.keep_in_flight.emplace(RefreshState::KeepInFlight{starts_.keep(result), switch_when_kept});
    // The running keep holds back the next check even if this time passes, and its end sets the
    // time anew: fetched at 100 and kept at 130 counts from 130.
    schedule_hourly(now);
}

void Refresh::take_keep_result(double now, DeliveryPlayer& player) {
    auto polled = state_.keep_in_flight->receiver.poll();
    if (std::holds_alternative<Waiting>(polled)) return;
    // Copied out before the reset destroys the struct that holds it.
    const bool switch_when_kept = state_.keep_in_flight->switch_when_kept;
    state_.keep_in_flight.reset();
    if (std::holds_alternative<Ended>(polled)) return on_check_failed(now, player, "keeping the files stopped");
    KeepOutcome& outcome = std::get<KeepOutcome>(polled);
    if (!outcome) return on_check_failed(now, player, outcome.error());
    log_line("[app] kept release \"" + outcome->release_id + "\" number " + std::to_string(outcome->number));
    if (switch_when_kept) player.switch_delivery(std::move(outcome->delivery));
    schedule_hourly(now);
}

void Refresh::on_check_failed(double now, DeliveryPlayer& player, std::string message) {
    log_line("[app] refresh failed: " + message);
    player.report_problem("refresh_failed", std::move(message));
    if (player.current_delivery()) {
        state_.next_check = now + check_every_seconds;
    } else {
        // The present delay is used first and then doubled, so failures in a row wait d, 2d, 4d
        // and so on, up to `check_every_seconds`. With a delivery loaded the full interval applies
        // at once, as there is something to play meanwhile.
        state_.next_check = now + state_.retry_delay;
        state_.retry_delay = std::min(2 * state_.retry_delay, check_every_seconds);
    }
    state_.check_due = true;
}

void Refresh::schedule_hourly(double now) {
    // Ends a run of doubled delays, so a later failure starts again from the shortest one.
    state_.retry_delay = first_retry_seconds;
    state_.check_due = true;
    state_.next_check = now + check_every_seconds;
}

}  // namespace torva::content
