/*
 * Reads the command line, names exit reasons and loop phases as text, and holds the queues of
 * commands and notices. Both queues are first in, first out, and taking from an empty one gives
 * nothing.
 */
#include "core/app.h"

#include "core/text.h"

namespace torva {

Arguments parse_arguments(const std::vector<std::string>& argv) {
    Arguments args;
    bool seen_quit = false;
    bool seen_restarted = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        // The following argument is only looked at, not consumed, so it is also read as a flag on
        // the next round: "--quit-running --installed" sets both flags and leaves
        // quit_for_uninstall false.
        const std::string* next = i + 1 < argv.size() ? &argv[i + 1] : nullptr;
        if (arg == "--installed") {
            args.installed = true;
        } else if (arg == "--quit-running" && !seen_quit) {
            seen_quit = true;
            args.quit_running = true;
            args.quit_for_uninstall = next != nullptr && *next == "uninstall";
        } else if (arg == "--restarted" && !seen_restarted) {
            // Set even when no process id follows, so a later "--restarted" cannot supply one.
            seen_restarted = true;
            if (next != nullptr) args.restarted = parse_u32(*next);
        }
    }
    return args;
}

std::string_view exit_reason_name(ExitReason reason) noexcept {
    switch (reason) {
        case ExitReason::Reinstall: return "reinstall";
        case ExitReason::Uninstall: return "uninstall";
        case ExitReason::Quit: return "quit";
        case ExitReason::Update: return "update";
        case ExitReason::SessionEnd: return "session_end";
    }
    return "quit";
}

std::string_view loop_phase_name(std::uint8_t phase) noexcept {
    // The order must follow the values of LoopPhase, which index this table; 8 and above give
    // "other".
    static constexpr std::string_view names[] = {"messages", "deferred", "notices", "player",
                                                 "draw",     "shows",    "other",   "waiting"};
    return phase < std::size(names) ? names[phase] : "other";
}

namespace {
// Being thread-local, the queues need no lock, but a push from another thread lands in that
// thread's own queue, where the main loop does not see it.
thread_local std::deque<AppCommand> commands;
thread_local std::deque<SystemNotice> notices;
}  // namespace

void push_command(AppCommandKind kind, std::uint8_t argument) { commands.push_back({kind, argument}); }

std::optional<AppCommand> take_command() {
    if (commands.empty()) return std::nullopt;
    const AppCommand c = commands.front();
    commands.pop_front();
    return c;
}

bool has_commands() noexcept { return !commands.empty(); }

void push_notice(SystemNotice notice) { notices.push_back(notice); }

std::optional<SystemNotice> take_notice() {
    if (notices.empty()) return std::nullopt;
    const SystemNotice n = notices.front();
    notices.pop_front();
    return n;
}

}  // namespace torva
