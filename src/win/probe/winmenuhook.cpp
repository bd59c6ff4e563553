// Loaded by winprobe into the process that shows a pop-up menu: Wine keeps a
// menu's items in the process that made it, so only code running there can
// read them. winprobe installs `menu_hook` on the menu's thread and sends the
// menu window the registered message "Torva.winprobe.menu"; the hook writes
// the items, one per line, then each item's screen rectangle ("item I at L T
// R B"), to "menu.txt" beside this DLL.
#include "win/win.h"

#include <cstdio>
#include <string>

namespace {

HMODULE self_module() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&self_module), &module);
    return module;
}

std::wstring output_path() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(self_module(), path, MAX_PATH);
    std::wstring folder(path);
    folder.erase(folder.find_last_of(L'\\') + 1);
    return folder + L"menu.txt";
}

void write_items(HWND menu_window) {
    const auto menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, 0x01E1 /* MN_GETHMENU */, 0, 0));
    std::string text, places;
    const int count = menu ? GetMenuItemCount(menu) : -1;
    for (int i = 0; i < count; ++i) {
        wchar_t label[512] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = label;
        info.cch = 511;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        RECT r{};
        if (GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &r)) {
            char line[96];
            std::snprintf(line, sizeof line, "item %d at %ld %ld %ld %ld\n", i, r.left, r.top, r.right, r.bottom);
            places += line;
        }
        if (info.fType & MFT_SEPARATOR) {
            text += "separator\n";
            continue;
        }
        text += std::string((info.fState & MFS_CHECKED) ? "checked " : "unchecked ") + torva::win::narrow(label) + "\n";
    }
    text += places;
    // Written whole under a temporary name, so the reader never sees half.
    const std::wstring path = output_path();
    const std::wstring partial = path + L".part";
    FILE* f = _wfopen(partial.c_str(), L"wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK menu_hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
        if (sent->message == RegisterWindowMessageW(L"Torva.winprobe.menu")) write_items(sent->hwnd);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}
