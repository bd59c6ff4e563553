// The program's entry: start-up in its fixed order, then the main loop.
#include "win/win.h"

#include <shellapi.h>
#include <wtsapi32.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "content/content_start.h"
#include "core/app.h"
#include "core/environment.h"
#include "core/log.h"
#include "core/os.h"
#include "core/paths.h"
#include "core/read_file.h"
#include "core/text.h"
#include "core/watchdog.h"
#include "desktop/tray_tip.h"
#include "upkeep/analytics_setup.h"
#include "upkeep/rescue.h"
#include "win/app_state.h"
#include "win/crash_hooks.h"
#include "win/main_loop.h"
#include "win/character_window.h"
#include "win/desktop_character.h"
#include "win/icons.h"
#include "win/message_window.h"
#include "win/system_watch.h"
#include "win/upkeep_shell.h"

namespace torva::win {
namespace {

// Lines of the steps before the debug log can exist; logged once it does, so
// that the file tells the whole start.
std::vector<std::string> early_lines;

void early_log(std::string line) { early_lines.push_back(std::move(line)); }

void log_early_lines() {
    for (const std::string& line : early_lines) log_line(line);
    early_lines.clear();
}

bool attach_parent_console() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) {
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) SetStdHandle(STD_ERROR_HANDLE, console);
    }
    // The C runtime of a GUI program starts without a usable stderr.
    FILE* ignored = nullptr;
    if (_fileno(stderr) < 0 || _get_osfhandle(_fileno(stderr)) < 0) ignored = _wfreopen(L"CONOUT$", L"w", stderr);
    (void)ignored;
    return true;
}

void set_dpi_awareness() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    const auto set_context = reinterpret_cast<SetContext>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    // The manifest already asks for per-monitor v2; this call only matters
    // where it was not read, and its failure is ignored.
    if (set_context) set_context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));
}

std::vector<std::string> split_command_line() {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (argv == nullptr) return args;
    for (int i = 0; i < count; ++i) args.push_back(narrow(argv[i]));
    LocalFree(argv);
    return args;
}

void open_debug_log(const std::filesystem::path& data_folder) {
    if (!ensure_folder(data_folder)) return;
    // Append-only access makes the system put every write at the end of the
    // file. A second start logs into the same file while the running one
    // answers it; with the C runtime's seek-then-write appending, one line
    // could land on top of the other.
    const HANDLE handle = CreateFileW((data_folder / L"debug.log").c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_APPEND | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return;
    }
    FILE* file = _wfdopen(fd, L"ab");
    if (file == nullptr) {
        _close(fd);
        return;
    }
    install_log_file(file, os::now_seconds());
}

// The tray's icon size: the system's small icon, at least 16 pixels.
int tray_icon_size() { return std::max(GetSystemMetrics(SM_CXSMICON), 16); }

void wait_for_previous_run(std::uint32_t pid) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return;
    WaitForSingleObject(process, 60000);
    CloseHandle(process);
}

int run(HINSTANCE instance) {
    // The environment, read once; every later lookup reads this copy.
    std::map<std::string, std::string> vars;
    if (!os::read_environment(vars)) {
        log_line("[app] cannot start: the environment cannot be read");
        return 1;
    }
    const Environment env(vars);
    const bool debug = env.flag("APP_DEBUG");
    early_log("[app] starting");

    // A console for the debug output.
    if (debug) early_log(attach_parent_console() ? "[app] attached to the parent console" : "[app] no parent console");

    set_dpi_awareness();
    early_log("[app] per-monitor DPI aware");

    const Arguments args = parse_arguments(split_command_line());
    early_log(std::string("[app] arguments read") + (args.installed ? " (started by the installer)" : ""));

    // The character: a file beside the executable replaces the built-in text.
    std::filesystem::path exe_path = os::executable_path();
    if (exe_path.empty()) exe_path = L"character-app.exe";
    const auto beside = read_file_text(exe_path.parent_path() / L"character.json");
    auto character = parse_character(beside ? std::string_view(*beside) : builtin_character_text());
    if (!character) {
        log_early_lines();
        log_line("[app] cannot start: the character cannot be read: " + character.error());
        const std::wstring text = widen("This app is missing its character.\n\n" + character.error());
        MessageBoxW(nullptr, text.c_str(), L"Torva", MB_TOPMOST);
        return 1;
    }
    early_log(std::string("[app] character ") + character->name + (beside ? " from character.json" : " (built in)"));

    // The debug log in the data folder.
    const std::filesystem::path base = base_folder(env, os::temp_folder());
    const std::filesystem::path data_folder = data_folder_path(base, character->bundle_id);
    if (debug) open_debug_log(data_folder);
    log_early_lines();

    // A request to the running instance, which ends this start either way.
    const std::wstring class_name = widen("Torva." + character->bundle_id);
    if (args.quit_running) {
        if (const HWND running = FindWindowW(class_name.c_str(), nullptr)) {
            PostMessageW(running, kEndNow, args.quit_for_uninstall ? 1 : 2, 0);
            log_line(std::string("[app] asked the running instance to end for ") +
                     (args.quit_for_uninstall ? "uninstall" : "reinstall"));
        } else {
            log_line("[app] no running instance to end");
        }
        return 0;
    }

    // After a restart, the stopped run must be gone first.
    if (args.restarted) {
        log_line("[app] waiting for the previous run " + std::to_string(*args.restarted) + " to end");
        wait_for_previous_run(*args.restarted);
    }

    // One instance per user session.
    // A mutex that exists but cannot be opened (held by an instance started
    // elevated) is a running instance all the same.
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, widen("Local\\" + character->bundle_id).c_str());
    const DWORD mutex_error = GetLastError();
    if (mutex_error == ERROR_ALREADY_EXISTS || (mutex == nullptr && mutex_error == ERROR_ACCESS_DENIED)) {
        if (const HWND running = FindWindowW(class_name.c_str(), nullptr)) PostMessageW(running, kSecondStart, 0, 0);
        log_line("[app] already running: this start ends");
        return 0;
    }
    log_line("[app] single-instance mutex held");

    install_crash_hooks({exe_path, data_folder / L"crash.json", debug});
    log_line("[app] crash hooks installed");

    start_watchdog(rescue_stuck);
    log_line("[app] watchdog started");

    AppState state;
    state.start_time = os::now_seconds();
    state.character = std::move(character.value());
    state.executable_path = exe_path;
    state.settings_path = data_folder / L"settings.json";
    LoadedSettings loaded = load_settings(state.settings_path);
    state.settings = std::move(loaded.settings);
    if (loaded.problem) log_line("[app] settings: " + *loaded.problem);
    state.debug = debug;
    state.self_installed = args.installed;
    log_line("[app] settings read");

    const bool installed = is_installed_location(path_to_utf8(exe_path), path_to_utf8(base), env);
    log_line(std::string("[app] ") + (installed ? "installed" : "not installed"));

    // The message window and the notifications it receives.
    // It lives until the process ends: the session's end arrives through it.
    const auto message_window = MessageWindow::create(instance, class_name, exe_path.parent_path());
    if (message_window == nullptr) {
        log_line("[app] cannot start: " + last_error());
        return 1;
    }
    state.message_window = message_window->handle();
    state.system_watch = std::make_unique<SystemWatch>(state.message_window);
    log_line("[app] message window created");

    state.analytics = upkeep::start_analytics(env, state.character, state.settings,
                                              {installed, args.installed, debug, state.start_time},
                                              upkeep::system_analytics_services());
    log_line(!state.analytics->enabled() ? "[app] analytics off"
             : state.analytics->sending()  ? "[app] analytics on"
                                           : "[app] analytics on, but this build has no analytics key: nothing is sent");

    // Updates: whether this run looks for them, where, and how idle the
    // user must be before one installs.
    state.updater = start_updates(env, state.character, installed, state.message_window);

    upkeep::report_last_stop(*process_rescue().settings(), log_line, *state.analytics);
    log_line("[app] last stop checked");

    // The tray icon, with the character's name as its tip.
    const std::u16string tip = desktop::tray_tip(state.character.name);
    state.tray_icon = std::make_unique<TrayIcon>(state.message_window, load_icon(exe_path.parent_path(), tray_icon_size()),
                                                 std::wstring(tip.begin(), tip.end()));
    state.tray_icon->add();
    log_line(state.tray_icon->added() ? "[app] tray icon added" : "[app] no tray icon");
    // A crash removes the icon on its way out, so no dead icon stays.
    publish_tray_icon(state.message_window, state.tray_icon->data().uID);

    const std::wstring character_class = class_name + L".character";
    if (!CharacterWindow::register_class(instance, character_class, exe_path.parent_path()))
        log_line("[app] cannot register the character window: " + last_error());

    // Open at login: on once by default for an installed program, then the
    // user's choice; a registration left at an old path follows the program.
    if (installed) apply_open_at_login(state.settings, state.character, exe_path);

    if (save_settings_logged(state)) log_line("[app] settings saved");

    state.data_folder = data_folder;
    state.content = content::start_content(data_folder, env, state.character);
    app_state().put(std::move(state));

    // The character window and its player.
    if (auto loan = app_state().borrow()) {
        loan->character_on_desktop = DesktopCharacter::create(*loan, instance);
        if (loan->character_on_desktop) log_line("[app] character window created");
    }

    // The loop sleeps on a high-resolution timer; without one, on plain time-outs.
    // Closed at the end of this scope, after the shutdown.
    LoopTimer timer;
    log_line(timer.high_resolution() ? "[app] high-resolution timer ready"
                                     : "[app] no high-resolution timer: " + last_error());

    log_line("[app] running");
    const ExitReason reason = run_main_loop(timer);
    log_line("[app] the main loop ended (" + std::string(exit_reason_name(reason)) + ")");
    shutdown(reason);
    return 0;
}

}  // namespace
}  // namespace torva::win

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return torva::win::run(instance); }
