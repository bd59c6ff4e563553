// The program's icon for the tray and both window classes: "pet.ico" beside
// the executable, else the built-in icon resource, else the system's.
#pragma once

#include <filesystem>

#include "win/win.h"

namespace torva::win {

// A square icon of `size` pixels, or null. The caller owns a non-shared icon
// (DestroyIcon); the system's standard icon is shared and must not be
// destroyed, which `Icon` takes care of.
class Icon {
public:
    Icon() = default;
    Icon(HICON handle, bool owned) : handle_(handle), owned_(owned) {}
    ~Icon() { reset(); }
    Icon(Icon&& other) noexcept : handle_(other.handle_), owned_(other.owned_) { other.handle_ = nullptr; }
    Icon& operator=(Icon&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = other.handle_;
            owned_ = other.owned_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    Icon(const Icon&) = delete;
    Icon& operator=(const Icon&) = delete;

    HICON get() const noexcept { return handle_; }
    // Hands the handle to an owner that frees it (a window class keeps its
    // icons for the life of the process).
    HICON release() noexcept {
        const HICON h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    void reset() noexcept {
        if (handle_ && owned_) DestroyIcon(handle_);
        handle_ = nullptr;
    }
    HICON handle_ = nullptr;
    bool owned_ = false;
};

Icon load_icon(const std::filesystem::path& executable_folder, int size);

}  // namespace torva::win
