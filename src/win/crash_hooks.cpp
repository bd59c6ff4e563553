#include "win/crash_hooks.h"

#include <shellapi.h>

#include <atomic>
#include <csignal>
#include <exception>
#include <source_location>
#include <thread>

#include "core/fatal_error.h"
#include "core/log.h"
#include "core/os.h"

namespace torva::win {
namespace {

std::atomic<DWORD> main_thread_id{0};
std::atomic<HWND> tray_window{nullptr};
std::atomic<UINT> tray_id{0};

void remove_tray_icon() {
    const HWND window = tray_window.exchange(nullptr);
    if (window == nullptr) return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = tray_id.load();
    Shell_NotifyIconW(NIM_DELETE, &data);  // best effort: the process ends either way
}

void start_again(const std::filesystem::path& exe, const std::vector<std::string>& args) {
    std::wstring command = L"\"" + exe.wstring() + L"\"";
    for (const std::string& arg : args) command += L" " + widen(arg);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

upkeep::RescueServices windows_services() {
    return {[] { return os::wall_ns() / 1'000'000'000u; }, [](std::string_view line) { log_line(line); },
            remove_tray_icon, start_again, os::process_id()};
}

// Set on the thread whose stop is being rescued.
thread_local bool rescuing_here = false;

// A rescue that returned false: another thread's rescue is running and ends
// the process when it is done, so this thread must not end it halfway. A
// second error inside the rescue itself goes on at once.
void let_the_first_rescue_finish() {
    if (!rescuing_here) Sleep(60'000);
}

bool rescue_here(std::string_view kind, std::string_view at, std::string_view thread, std::string_view message) {
    rescuing_here = true;
    return process_rescue().rescue(kind, at, thread, message);
}

[[noreturn]] void end_now(UINT code) {
    TerminateProcess(GetCurrentProcess(), code);
    std::_Exit(static_cast<int>(code));
}

bool on_fatal_error(std::string_view message, const std::source_location& where) noexcept {
    try {
        const std::string at = upkeep::source_location_text(where.file_name(), where.line(), where.column());
        if (rescue_here("panic", at, current_thread_name(), message)) end_now(3);
    } catch (...) {
    }
    let_the_first_rescue_finish();
    return false;
}

std::string current_exception_text() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return "std::terminate was called";
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return std::string("an uncaught exception: ") + e.what();
    } catch (...) {
        return "an uncaught exception";
    }
}

// An exception that left a thread, a noexcept function that threw: the
// location is this hook's, the only one the runtime gives.
[[noreturn]] void on_terminate() noexcept {
    std::string text;
    try {
        text = current_exception_text();
    } catch (...) {
    }
    fatal_error(text);
}

// abort() from the C runtime or a library: a fatal error without a text of
// its own. A rescue that already ran lets the abort go on.
void on_abort(int) { on_fatal_error("the program aborted", std::source_location::current()); }

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
    try {
        const EXCEPTION_RECORD* record = info->ExceptionRecord;
        const auto address = reinterpret_cast<std::uintptr_t>(record->ExceptionAddress);
        std::string module_path;
        std::uintptr_t base = 0;
        HMODULE module = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCWSTR>(record->ExceptionAddress), &module)) {
            wchar_t name[MAX_PATH];
            const DWORD n = GetModuleFileNameW(module, name, MAX_PATH);
            if (n > 0) {
                module_path = narrow(std::wstring_view(name, n));
                base = reinterpret_cast<std::uintptr_t>(module);
            }
        }
        const std::string at = upkeep::fault_location_text(module_path, address - base, address,
                                                           static_cast<std::uint32_t>(record->ExceptionCode));
        if (!rescue_here("fault", at, current_thread_name(), "")) let_the_first_rescue_finish();
    } catch (...) {
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

void raise_access_violation() {
    os::set_thread_name("test-crash");
    // An address the compiler cannot see is invalid, so the store stays a
    // real access to unmapped memory.
    volatile std::uintptr_t unmapped = 0x10;
    *reinterpret_cast<volatile int*>(unmapped) = 1;
}

}  // namespace

upkeep::Rescue& process_rescue() {
    // Never destroyed: a thread may still stop while the process exits.
    static auto* const rescue = new upkeep::Rescue(windows_services());
    return *rescue;
}

void install_crash_hooks(upkeep::CrashSettings settings) {
    main_thread_id.store(GetCurrentThreadId());
    process_rescue().configure(std::move(settings));
    set_fatal_error_hook(on_fatal_error);
    std::set_terminate(on_terminate);
    std::signal(SIGABRT, on_abort);
    SetUnhandledExceptionFilter(on_unhandled_exception);
}

bool rescue_stuck(const StuckReport& report) {
    return rescue_here("stuck", report.place, report.thread, report.message);
}

void publish_tray_icon(HWND window, UINT id) noexcept {
    tray_id.store(id);
    tray_window.store(window);
}

std::string current_thread_name() {
    if (GetCurrentThreadId() == main_thread_id.load()) return "main";
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    static const auto get_description = reinterpret_cast<GetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    if (!get_description) return {};
    PWSTR description = nullptr;
    std::string name;
    if (SUCCEEDED(get_description(GetCurrentThread(), &description)) && description != nullptr) {
        name = narrow(description);
        LocalFree(description);
    }
    return name;
}

void rescue_test_stop(WPARAM which) {
    const upkeep::CrashSettings* settings = process_rescue().settings();
    if (settings == nullptr || !settings->debug) return;
    log_line("[rescue] test stop " + std::to_string(which));
    switch (which) {
        case 1:
            fatal_error("a test panic");
        case 2:
            std::thread(raise_access_violation).detach();
            return;
        case 3:
            for (;;) Sleep(INFINITE);
        default:
            return;
    }
}

}  // namespace torva::win
