// The character window's drawing surface: a memory device context with a
// 32-bit top-down DIB section, reused while the frame size stays the same,
// presented with UpdateLayeredWindow (per-pixel alpha, premultiplied).
#pragma once

#include <cstdint>

#include "media/video/frame.h"
#include "win/win.h"

namespace torva::win {

class LayeredSurface {
public:
    LayeredSurface() = default;
    ~LayeredSurface();
    LayeredSurface(const LayeredSurface&) = delete;
    LayeredSurface& operator=(const LayeredSurface&) = delete;

    // Draws the frame into the window; without a frame, clears an existing
    // surface to transparent (and does nothing when there is none). Failures
    // are logged with "[app] draw: " and the next frame tries again.
    void present(HWND window, const media::Frame* frame);
    // A fully transparent picture of this size: what the window shows before
    // its first frame (a layered window never updated may show as a black
    // square on some systems).
    void present_empty(HWND window, std::uint32_t width, std::uint32_t height);

    // How many times the window was updated, for the idle-cost checks.
    std::uint64_t presents() const noexcept { return presents_; }

private:
    bool make(std::uint32_t width, std::uint32_t height);
    void free();
    void update(HWND window);

    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint8_t* pixels_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint64_t presents_ = 0;
};

}  // namespace torva::win
