#include "win/icons.h"

namespace torva::win {

Icon load_icon(const std::filesystem::path& executable_folder, int size) {
    const std::filesystem::path file = executable_folder / L"pet.ico";
    if (HANDLE icon = LoadImageW(nullptr, file.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE))
        return Icon(static_cast<HICON>(icon), true);
    if (HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0))
        return Icon(static_cast<HICON>(icon), true);
    if (HANDLE icon = LoadImageW(nullptr, MAKEINTRESOURCEW(32512) /* IDI_APPLICATION */, IMAGE_ICON, 0, 0, LR_SHARED))
        return Icon(static_cast<HICON>(icon), false);
    return {};
}

}  // namespace torva::win
