// A small Windows program that the end-to-end tests run in the same Wine
// prefix as character-app.exe, to look at and talk to its windows:
//   winprobe texts TITLE [SECONDS]   print the texts inside the top-level window TITLE
//   winprobe close TITLE             close that window
//   winprobe has-class CLASS         exit 0 when a window of that class exists
//   winprobe post CLASS MSG WPARAM   post a message to the window of that class
//   winprobe desktop                 bring up the prefix's desktop (a hidden window)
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"desktop") {
        // The first window of a prefix starts Wine's desktop process; doing it
        // alone avoids a race between two programs that start at once.
        const HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        if (w) DestroyWindow(w);
        return w ? 0 : 1;
    }
    if (argc < 3) return 2;
    const std::wstring command = argv[1];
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
    if (command == L"has-class") return FindWindowW(argv[2], nullptr) ? 0 : 1;
    if (command == L"post" && argc == 5) {
        const HWND w = FindWindowW(argv[2], nullptr);
        if (!w) return 1;
        PostMessageW(w, static_cast<UINT>(wcstoul(argv[3], nullptr, 0)), wcstoull(argv[4], nullptr, 0), 0);
        return 0;
    }
    return 2;
}
