// The one way the program's own code stops on an error it cannot recover
// from, on any thread. The shell installs a hook that records the stop and
// restarts the program (the crash rescue); without one, or when the hook
// declines, the process aborts.
#pragma once

#include <source_location>
#include <string_view>

namespace torva {

// Returns true when the process has been dealt with; it then never returns.
using FatalErrorHook = bool (*)(std::string_view message, const std::source_location& where) noexcept;

// Installed once at start-up, before any thread but the main one runs.
void set_fatal_error_hook(FatalErrorHook hook) noexcept;

[[noreturn]] void fatal_error(std::string_view message,
                              const std::source_location& where = std::source_location::current()) noexcept;

// A check of the program's own rules; a failed one is a fatal error.
inline void check(bool condition, std::string_view message,
                  const std::source_location& where = std::source_location::current()) noexcept {
    if (!condition) fatal_error(message, where);
}

}  // namespace torva
