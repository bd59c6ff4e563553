#include "win/popup_menu.h"

namespace torva::win {

desktop::MenuCommand track_menu(HWND owner, std::span<const desktop::MenuItem> items,
                                const desktop::MenuPlacement& placement) {
    const HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return desktop::MenuCommand::Dismissed;
    for (const desktop::MenuItem& item : items) {
        if (item.separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        AppendMenuW(menu, MF_STRING | (item.checked ? MF_CHECKED : MF_UNCHECKED), static_cast<UINT_PTR>(item.id),
                    widen(item.text).c_str());
    }

    // A menu closes when its owner loses the foreground, so the owner takes
    // it for the length of the menu; what was in front gets it back after.
    const HWND previous = GetForegroundWindow();
    SetForegroundWindow(owner);
    SetTimer(owner, 1, 15, nullptr);
    const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON |
                       (placement.align_right ? TPM_RIGHTALIGN : TPM_LEFTALIGN) |
                       (placement.align_bottom ? TPM_BOTTOMALIGN : TPM_TOPALIGN);
    const BOOL chosen = TrackPopupMenu(menu, flags, placement.at.x, placement.at.y, 0, owner, nullptr);
    KillTimer(owner, 1);
    PostMessageW(owner, WM_NULL, 0, 0);
    DestroyMenu(menu);

    const desktop::MenuCommand command = desktop::menu_command(static_cast<std::uint32_t>(chosen));
    if (desktop::restore_foreground_after(command) && previous != nullptr && previous != owner) SetForegroundWindow(previous);
    return command;
}

}  // namespace torva::win
