// The main loop, one pass of application work, and the orderly end.
#pragma once

#include "core/app.h"
#include "win/app_state.h"

namespace torva::win {

// Runs until an exit reason ends the loop. `timer` is a high-resolution
// waitable timer, or null to sleep with plain time-outs.
ExitReason run_main_loop(HANDLE timer);

// One pass of application work; returns the seconds the loop may sleep
// (0 to 3600).
double tick(AppState& state);

// The orderly end; a second call finds the state gone and does nothing.
void shutdown(ExitReason reason);

}  // namespace torva::win
