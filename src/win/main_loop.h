// The main loop, one pass of application work, and the orderly end.
#pragma once

#include "core/app.h"
#include "win/app_state.h"

namespace torva::win {

// The high-resolution waitable timer the loop sleeps on; without one (its
// creation failed) the loop sleeps with plain time-outs.
class LoopTimer {
public:
    LoopTimer();
    ~LoopTimer();
    LoopTimer(const LoopTimer&) = delete;
    LoopTimer& operator=(const LoopTimer&) = delete;

    bool high_resolution() const noexcept { return handle_ != nullptr; }
    // Sleeps until the wait has passed or input arrives.
    void sleep_for(double wait);

private:
    HANDLE handle_;
};

// Runs until an exit reason ends the loop.
ExitReason run_main_loop(LoopTimer& timer);

// One pass of application work; returns the seconds the loop may sleep
// (0 to 3600).
double tick(AppState& state);

// The orderly end; a second call finds the state gone and does nothing.
void shutdown(ExitReason reason);

}  // namespace torva::win
