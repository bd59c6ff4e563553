#include "win/layered_surface.h"

#include <cstring>

#include "core/log.h"

namespace torva::win {

LayeredSurface::~LayeredSurface() { free(); }

void LayeredSurface::free() {
    if (dc_) {
        if (previous_) SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    previous_ = nullptr;
    pixels_ = nullptr;
    width_ = height_ = 0;
}

bool LayeredSurface::make(std::uint32_t width, std::uint32_t height) {
    free();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as frames are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    void* bits = nullptr;
    bitmap_ = dc_ ? CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    ReleaseDC(nullptr, screen);
    if (!dc_ || !bitmap_ || !bits) {
        log_line("[app] draw: " + last_error());
        free();
        return false;
    }
    previous_ = SelectObject(dc_, bitmap_);
    pixels_ = static_cast<std::uint8_t*>(bits);
    width_ = width;
    height_ = height;
    return true;
}

void LayeredSurface::update(HWND window) {
    const HDC screen = GetDC(nullptr);
    SIZE size{static_cast<LONG>(width_), static_cast<LONG>(height_)};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BOOL ok = UpdateLayeredWindow(window, screen, nullptr, &size, dc_, &source, 0, &blend, ULW_ALPHA);
    ReleaseDC(nullptr, screen);
    if (!ok) {
        log_line("[app] draw: " + last_error());
        return;
    }
    ++presents_;
}

void LayeredSurface::present_empty(HWND window, std::uint32_t width, std::uint32_t height) {
    if ((!dc_ || width_ != width || height_ != height) && !make(width, height)) return;
    std::memset(pixels_, 0, std::size_t{width_} * height_ * 4);
    update(window);
}

void LayeredSurface::present(HWND window, const media::Frame* frame) {
    if (frame == nullptr || frame->width == 0 || frame->height == 0) {
        if (!dc_) return;
        std::memset(pixels_, 0, std::size_t{width_} * height_ * 4);
        update(window);
        return;
    }
    if ((!dc_ || width_ != frame->width || height_ != frame->height) && !make(frame->width, frame->height)) return;
    const std::size_t bytes = std::size_t{width_} * height_ * 4;
    if (frame->pixels.size() >= bytes) std::memcpy(pixels_, frame->pixels.data(), bytes);
    update(window);
}

}  // namespace torva::win
