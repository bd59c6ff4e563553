#include "core/fatal_error.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "core/log.h"

namespace torva {
namespace {
std::atomic<FatalErrorHook> installed_hook{nullptr};
}  // namespace

void set_fatal_error_hook(FatalErrorHook hook) noexcept { installed_hook.store(hook); }

void fatal_error(std::string_view message, const std::source_location& where) noexcept {
    if (const FatalErrorHook hook = installed_hook.load(); hook != nullptr && hook(message, where)) std::_Exit(3);
    try {
        log_line("[app] fatal error at " + std::string(where.file_name()) + ":" + std::to_string(where.line()) + ": " +
                 std::string(message));
    } catch (...) {
    }
    std::abort();
}

}  // namespace torva
