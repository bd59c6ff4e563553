// The crash rescue's three callers in the shell (the fatal-error hook, the
// unhandled-exception filter, the watchdog's stuck report), the Windows
// services the rescue uses, and the rescue test stops.
#pragma once

#include <string>

#include "core/watchdog.h"
#include "upkeep/rescue.h"
#include "win/win.h"

namespace torva::win {

// The process's one rescue.
upkeep::Rescue& process_rescue();

// Hands the rescue its settings, then installs the hooks: std::terminate,
// the program's own fatal errors, abort(), and the unhandled-exception
// filter. Call once, on the main thread.
void install_crash_hooks(upkeep::CrashSettings settings);

// The watch thread's report; true: end the process with exit code 1.
bool rescue_stuck(const StuckReport& report);

// The tray icon the rescue removes (NIM_DELETE); a null window: none.
// Safe to call from the main thread while another thread rescues.
void publish_tray_icon(HWND window, UINT id) noexcept;

// "main" on the main thread, else the thread's description, else empty.
std::string current_thread_name();

// WM_APP+4 with the crash settings set and the debug flag on: 1 a fatal
// error, 2 a processor fault on a thread "test-crash", 3 a main thread that
// never takes another turn. Otherwise nothing.
void rescue_test_stop(WPARAM which);

}  // namespace torva::win
