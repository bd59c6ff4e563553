// The main thread's watchdog: a deadline the main loop renews every round and
// a phase byte naming what it is doing. The thread "watch" reports the main
// thread stuck once the deadline has passed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/app.h"

namespace torva {

// Milliseconds on the clock of os::now_ms(); 0: nothing is watched.
void set_watchdog_deadline(std::uint64_t ms) noexcept;
std::uint64_t watchdog_deadline() noexcept;
// Moves the deadline later, never earlier, and never arms a deadline of 0.
void raise_watchdog_deadline(std::uint64_t ms) noexcept;
void set_loop_phase(LoopPhase phase) noexcept;
std::uint8_t loop_phase() noexcept;

inline constexpr std::uint64_t kTurnAllowanceMs = 45000;

struct StuckReport {
    std::string place;    // the phase's name
    std::string thread;   // "main"
    std::string message;  // "no turn for N s"
};

// One look of the watchdog, `now` having been read `now - previous` ms after
// the previous look. A look that comes more than 15 s late means the watchdog
// itself was held up (a suspended machine or process): the main thread gets
// a fresh allowance rather than a false alarm.
std::optional<StuckReport> watchdog_look(std::uint64_t previous, std::uint64_t now);

// Starts the thread "watch"; it looks every 5 s and calls `on_stuck` with each
// report. When `on_stuck` returns true the process ends with exit code 1.
void start_watchdog(std::function<bool(const StuckReport&)> on_stuck);

}  // namespace torva
