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
//   winprobe post-lparam CLASS MSG WPARAM LPARAM   post with an lParam too
// Exit codes: 0 done, 1 not found, 2 bad arguments.
#include "win/win.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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

// The menu window of another process: its items through MN_GETHMENU (menus
// are kept by the window system, so their handles work across processes).
int print_menu(double seconds) {
    const DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000.0);
    HWND w = nullptr;
    while ((w = FindWindowW(L"#32768", nullptr)) == nullptr || !IsWindowVisible(w)) {
        if (GetTickCount() >= until) return 1;
        Sleep(100);
    }
    DWORD_PTR menu = 0;
    if (!SendMessageTimeoutW(w, 0x01E1 /* MN_GETHMENU */, 0, 0, SMTO_NORMAL, 5000, &menu) || menu == 0) return 1;
    const HMENU handle = reinterpret_cast<HMENU>(menu);
    const int count = GetMenuItemCount(handle);
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 511;
        if (!GetMenuItemInfoW(handle, static_cast<UINT>(i), TRUE, &info)) continue;
        if (info.fType & MFT_SEPARATOR) {
            std::printf("separator\n");
            continue;
        }
        std::printf("%s %s\n", (info.fState & MFS_CHECKED) ? "checked" : "unchecked", torva::win::narrow(text).c_str());
    }
    RECT r{};
    GetWindowRect(w, &r);
    std::printf("at %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    return 0;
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
