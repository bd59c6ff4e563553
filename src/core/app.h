// The application's vocabulary shared by the main loop and its parts: the
// command line, the two main-thread queues, why the loop ends, and the
// phases the watchdog can name.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva {

struct Arguments {
    bool installed = false;                   // started by the installer
    bool quit_running = false;                // ask the running instance to end
    bool quit_for_uninstall = false;          // ... and the request means uninstall
    std::optional<std::uint32_t> restarted;   // process id of the run that stopped
};

// The first argument is the program's name and never a flag.
Arguments parse_arguments(const std::vector<std::string>& argv);

enum class AppCommandKind : std::uint8_t { ShowMenu, ExitForUpdate, ExitForInstaller };

struct AppCommand {
    AppCommandKind kind;
    std::uint8_t argument;  // ShowMenu: 1 at the cursor; ExitForInstaller: 1 uninstall
};

enum class ExitReason : std::uint8_t { Reinstall = 0, Uninstall = 1, Quit = 2, Update = 3, SessionEnd = 4 };
std::string_view exit_reason_name(ExitReason reason) noexcept;

enum class LoopPhase : std::uint8_t {
    Messages = 0, Deferred = 1, Notices = 2, Player = 3, Draw = 4, Shows = 5, Other = 6, Waiting = 7
};
std::string_view loop_phase_name(std::uint8_t phase) noexcept;

// A system notice: the low byte is the kind, bits 8 to 15 a flag, the high 32
// bits a code.
using SystemNotice = std::uint64_t;
constexpr SystemNotice make_notice(std::uint8_t kind, std::uint8_t flag, std::uint32_t code) noexcept {
    return static_cast<SystemNotice>(kind) | (static_cast<SystemNotice>(flag) << 8) |
           (static_cast<SystemNotice>(code) << 32);
}
constexpr std::uint8_t notice_kind(SystemNotice n) noexcept { return static_cast<std::uint8_t>(n & 0xFF); }
constexpr std::uint8_t notice_flag(SystemNotice n) noexcept { return static_cast<std::uint8_t>((n >> 8) & 0xFF); }
constexpr std::uint32_t notice_code(SystemNotice n) noexcept { return static_cast<std::uint32_t>(n >> 32); }

// The main thread's two queues, each in its own thread-local cell.
void push_command(AppCommandKind kind, std::uint8_t argument);
std::optional<AppCommand> take_command();
bool has_commands() noexcept;
void push_notice(SystemNotice notice);
std::optional<SystemNotice> take_notice();

}  // namespace torva
