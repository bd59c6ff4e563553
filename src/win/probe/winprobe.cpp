// A small Windows program that the end-to-end tests run in the same Wine
// prefix as character-app.exe, to look at and talk to its windows:
//   winprobe texts TITLE [SECONDS]   print the texts inside the top-level window TITLE
//   winprobe close TITLE             close that window
//   winprobe has-class CLASS         exit 0 when a window of that class exists
//   winprobe post CLASS MSG WPARAM   post a message to the window of that class
//   winprobe send CLASS MSG WPARAM   send a message to that window, print the result
//   winprobe pid-sleep SECONDS       print this process's id, then sleep
//   winprobe resources EXE           print the version, icon sizes and manifest of EXE
//   winprobe desktop                 bring up the prefix's desktop (a hidden window)
//   winprobe rect CLASS              print the window rectangle of that class: left top right bottom
//   winprobe work-area               print the primary monitor's work area: left top right bottom
//   winprobe menu [SECONDS]          print the items of the open pop-up menu, one per line:
//                                    "checked TEXT", "unchecked TEXT" or "separator", then "at L T R B"
//                                    and "item I at L T R B" for each item (needs winmenuhook.dll beside
//                                    winprobe.exe)
//   winprobe post-lparam CLASS MSG WPARAM LPARAM   post with an lParam too
//   winprobe post-registered CLASS NAME   post the registered window message NAME (as the shell broadcasts it)
//   winprobe move CLASS X Y          move that window (keeping its size, its z-order and the focus)
//   winprobe hide CLASS              hide that window
//   winprobe windows                 print the visible top-level windows: "CLASS L T R B TITLE", one per line
//   winprobe children CLASS          print that window's visible children, as windows does
//   winprobe tray-forget CLASS ID    remove the tray icon ID of that window, as a restarting shell loses it
//   winprobe tips [SECONDS]          print the texts of the visible tooltips, one per line
// Exit codes: 0 done, 1 not found, 2 bad arguments.
#include "win/win.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "core/read_file.h"

namespace {

HWND find_titled(const wchar_t* title, double seconds) {
    const DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000.0);
    for (;;) {
        if (const HWND w = FindWindowW(nullptr, title)) return w;
        if (GetTickCount() >= until) return nullptr;
        Sleep(100);
    }
}

BOOL CALLBACK print_text(HWND child, LPARAM) {
    wchar_t text[4096];
    const int n = GetWindowTextW(child, text, 4096);
    if (n > 0) std::printf("%s\n", torva::win::narrow(std::wstring_view(text, static_cast<std::size_t>(n))).c_str());
    return TRUE;
}

// The items of the menu window `w` of another process, read there by
// winmenuhook.dll (beside this program): Wine keeps a menu's items in the
// process that made it. Empty when the DLL cannot do it.
std::string items_through_hook(HWND w) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    folder.erase(folder.find_last_of(L'\\') + 1);
    const HMODULE dll = LoadLibraryW((folder + L"winmenuhook.dll").c_str());
    if (!dll) return {};
    const auto hook_proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(dll, "menu_hook")));
    const std::wstring output = folder + L"menu.txt";
    DeleteFileW(output.c_str());
    const HHOOK hook = hook_proc ? SetWindowsHookExW(WH_CALLWNDPROC, hook_proc, dll, GetWindowThreadProcessId(w, nullptr))
                                 : nullptr;
    std::string text;
    if (hook) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(w, RegisterWindowMessageW(L"Torva.winprobe.menu"), 0, 0, SMTO_NORMAL, 5000, &ignored);
        UnhookWindowsHookEx(hook);
        if (auto read = torva::read_file_text(std::filesystem::path(output)); read) text = std::move(*read);
    }
    FreeLibrary(dll);
    return text;
}

// The open pop-up menu of any process: its items, then its rectangle.
int print_menu(double seconds) {
    const DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000.0);
    HWND w = nullptr;
    while ((w = FindWindowW(L"#32768", nullptr)) == nullptr || !IsWindowVisible(w)) {
        if (GetTickCount() >= until) return 1;
        Sleep(100);
    }
    const std::string items = items_through_hook(w);
    if (items.empty()) return 1;
    std::printf("%s", items.c_str());
    RECT r{};
    GetWindowRect(w, &r);
    std::printf("at %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    return 0;
}

BOOL CALLBACK print_visible_window(HWND w, LPARAM) {
    if (!IsWindowVisible(w)) return TRUE;
    wchar_t name[256] = {};
    GetClassNameW(w, name, 256);
    wchar_t title[256] = {};
    GetWindowTextW(w, title, 256);
    RECT r{};
    GetWindowRect(w, &r);
    std::printf("%s %ld %ld %ld %ld %s\n", torva::win::narrow(name).c_str(), r.left, r.top, r.right, r.bottom,
                torva::win::narrow(title).c_str());
    return TRUE;
}

// A tooltip answers WM_GETTEXT with the tip it shows, and the window system
// carries that text across processes.
BOOL CALLBACK collect_tip(HWND w, LPARAM found) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    if (std::wstring(name) != L"tooltips_class32" || !IsWindowVisible(w)) return TRUE;
    wchar_t text[1024] = {};
    DWORD_PTR n = 0;
    if (SendMessageTimeoutW(w, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &n) && n > 0) {
        std::printf("%s\n", torva::win::narrow(std::wstring_view(text, static_cast<std::size_t>(n))).c_str());
        *reinterpret_cast<bool*>(found) = true;
    }
    return TRUE;
}

int print_tips(double seconds) {
    const DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000.0);
    for (;;) {
        bool found = false;
        EnumWindows(collect_tip, reinterpret_cast<LPARAM>(&found));
        if (found) return 0;
        if (GetTickCount() >= until) return 1;
        Sleep(100);
    }
}

#pragma pack(push, 2)
struct IconDirEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bit_count;
    DWORD bytes;
    WORD id;
};
struct IconDir {
    WORD reserved, type, count;
    IconDirEntry entries[1];
};
#pragma pack(pop)

int print_resources(const wchar_t* exe) {
    const HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return 1;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe, &ignored);
    std::string version(size, '\0');
    if (size && GetFileVersionInfoW(exe, 0, size, version.data())) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if (VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
            std::printf("fileversion %d.%d.%d.%d\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                        HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
        for (const wchar_t* key : {L"ProductVersion", L"FileVersion", L"ProductName", L"OriginalFilename"}) {
            wchar_t* text = nullptr;
            const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
            if (VerQueryValueW(version.data(), path.c_str(), reinterpret_cast<void**>(&text), &length) && text)
                std::printf("%s %s\n", torva::win::narrow(key).c_str(), torva::win::narrow(text).c_str());
        }
    }
    if (const HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14))) {  // RT_GROUP_ICON
        const auto* dir = static_cast<const IconDir*>(LockResource(LoadResource(module, group)));
        for (WORD i = 0; dir && i < dir->count; ++i)
            std::printf("icon %d\n", dir->entries[i].width == 0 ? 256 : dir->entries[i].width);
    }
    if (const HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {  // RT_MANIFEST
        const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
        std::printf("manifest\n%.*s\n", static_cast<int>(SizeofResource(module, manifest)), text);
    }
    FreeLibrary(module);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"desktop") {
        // The first window of a prefix starts Wine's desktop process; doing it
        // alone avoids a race between two programs that start at once.
        const HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        if (w) DestroyWindow(w);
        return w ? 0 : 1;
    }
    if (std::wstring(argv[1]) == L"work-area") {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        std::printf("%ld %ld %ld %ld\n", work.left, work.top, work.right, work.bottom);
        return 0;
    }
    if (std::wstring(argv[1]) == L"menu") return print_menu(argc > 2 ? _wtof(argv[2]) : 10.0);
    if (std::wstring(argv[1]) == L"windows") {
        EnumWindows(print_visible_window, 0);
        return 0;
    }
    if (std::wstring(argv[1]) == L"tips") return print_tips(argc > 2 ? _wtof(argv[2]) : 10.0);
    if (argc < 3) return 2;
    const std::wstring command = argv[1];
    if (command == L"rect") {
        const HWND w = FindWindowW(argv[2], nullptr);
        RECT r{};
        if (!w || !GetWindowRect(w, &r)) return 1;
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
        return 0;
    }
    if (command == L"post-lparam" && argc == 6) {
        const HWND w = FindWindowW(argv[2], nullptr);
        if (!w) return 1;
        PostMessageW(w, static_cast<UINT>(wcstoul(argv[3], nullptr, 0)), wcstoull(argv[4], nullptr, 0),
                     static_cast<LPARAM>(wcstoll(argv[5], nullptr, 0)));
        return 0;
    }
    if (command == L"post-registered" && argc == 4) {
        const HWND w = FindWindowW(argv[2], nullptr);
        const UINT message = RegisterWindowMessageW(argv[3]);
        if (!w || message == 0) return 1;
        PostMessageW(w, message, 0, 0);
        return 0;
    }
    if (command == L"move" && argc == 5) {
        const HWND w = FindWindowW(argv[2], nullptr);
        if (!w) return 1;
        return SetWindowPos(w, nullptr, _wtoi(argv[3]), _wtoi(argv[4]), 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER)
                   ? 0
                   : 1;
    }
    if (command == L"hide") {
        const HWND w = FindWindowW(argv[2], nullptr);
        if (!w) return 1;
        ShowWindow(w, SW_HIDE);
        return 0;
    }
    if (command == L"children") {
        const HWND w = FindWindowW(argv[2], nullptr);
        if (!w) return 1;
        EnumChildWindows(w, print_visible_window, 0);
        return 0;
    }
    if (command == L"tray-forget" && argc == 4) {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = FindWindowW(argv[2], nullptr);
        data.uID = static_cast<UINT>(_wtoi(argv[3]));
        if (!data.hWnd) return 1;
        return Shell_NotifyIconW(NIM_DELETE, &data) ? 0 : 1;
    }
    if (command == L"texts") {
        const HWND w = find_titled(argv[2], argc > 3 ? _wtof(argv[3]) : 10.0);
        if (!w) return 1;
        EnumChildWindows(w, print_text, 0);
        return 0;
    }
    if (command == L"close") {
        const HWND w = find_titled(argv[2], 5.0);
        if (!w) return 1;
        PostMessageW(w, WM_CLOSE, 0, 0);
        return 0;
    }
    if (command == L"pid-sleep") {
        std::printf("%lu\n", GetCurrentProcessId());
        std::fflush(stdout);
        Sleep(static_cast<DWORD>(_wtof(argv[2]) * 1000.0));
        return 0;
    }
    if (command == L"resources") return print_resources(argv[2]);
    if (command == L"send" && argc == 5) {
        const HWND w = FindWindowW(argv[2], nullptr);
        if (!w) return 1;
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(w, static_cast<UINT>(wcstoul(argv[3], nullptr, 0)), wcstoull(argv[4], nullptr, 0), 0,
                                 SMTO_NORMAL, 10000, &result))
            return 1;
        std::printf("%llu\n", static_cast<unsigned long long>(result));
        return 0;
    }
    if (command == L"has-class") return FindWindowW(argv[2], nullptr) ? 0 : 1;
    if (command == L"window-pid") {
        const HWND w = FindWindowW(argv[2], nullptr);
        DWORD pid = 0;
        if (!w || !GetWindowThreadProcessId(w, &pid)) return 1;
        std::printf("%lu\n", pid);
        return 0;
    }
    if (command == L"post" && argc == 5) {
        const HWND w = FindWindowW(argv[2], nullptr);
        if (!w) return 1;
        PostMessageW(w, static_cast<UINT>(wcstoul(argv[3], nullptr, 0)), wcstoull(argv[4], nullptr, 0), 0);
        return 0;
    }
    return 2;
}
