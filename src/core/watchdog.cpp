/*
 * Detects a stalled main loop through two atomics that the loop writes and a detached thread
 * reads. The thread wakes every 5 s, hands the times of its last two looks to watchdog_look, and
 * lets the callback decide whether the process ends.
 */
#include "core/watchdog.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/os.h"

namespace torva {
namespace {
std::atomic<std::uint64_t> deadline{0};
std::atomic<std::uint8_t> phase{0};
}  // namespace

void set_watchdog_deadline(std::uint64_t ms) noexcept { deadline.store(ms); }
std::uint64_t watchdog_deadline() noexcept { return deadline.load(); }

void raise_watchdog_deadline(std::uint64_t ms) noexcept {
    std::uint64_t current = deadline.load();
    // A failed exchange reloads current, so a deadline that another thread has meanwhile cleared
    // or moved later is left alone.
    while (current != 0 && current < ms && !deadline.compare_exchange_weak(current, ms)) {
    }
}

void set_loop_phase(LoopPhase p) noexcept { phase.store(static_cast<std::uint8_t>(p)); }
std::uint8_t loop_phase() noexcept { return phase.load(); }

std::optional<StuckReport> watchdog_look(std::uint64_t previous, std::uint64_t now) {
    // This must precede the load below, so that the same look already sees the extended deadline.
    if (now - previous > 15000) raise_watchdog_deadline(now + kTurnAllowanceMs);
    const std::uint64_t due = deadline.load();
    if (due == 0 || due >= now) return std::nullopt;
    // Assumes the deadline was set one 45 s allowance ahead: 2500 ms overdue reads as 47 s.
    return StuckReport{std::string(loop_phase_name(phase.load())), "main",
                       "no turn for " + std::to_string((now - due) / 1000 + 45) + " s"};
}

void start_watchdog(std::function<bool(const StuckReport&)> on_stuck) {
    std::thread([on_stuck = std::move(on_stuck)] {
        os::set_thread_name("watch");
        std::uint64_t previous = os::now_ms();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(5));
            const std::uint64_t now = os::now_ms();
            // _Exit runs no destructors or exit handlers, which could wait on the stuck thread.
            if (const auto report = watchdog_look(previous, now); report && on_stuck(*report)) std::_Exit(1);
            previous = now;
        }
    }).detach();
}

}  // namespace torva
