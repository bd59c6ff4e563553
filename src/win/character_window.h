// The character's window: borderless, square, always on top, per-pixel
// transparent, never activated. It draws the player's frames through its
// layered surface and hands pointer input to the window's owner.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "media/video/frame.h"
#include "win/layered_surface.h"
#include "win/win.h"

namespace torva::win {

// What the window's procedure hands on to its owner.
struct CharacterWindowEvents {
    std::function<void(POINT screen)> mouse_move;
    std::function<void(POINT screen)> left_down;
    std::function<void()> left_up;
    std::function<void()> capture_lost;
    std::function<void()> mouse_leave;
    std::function<void()> right_up;
    // New DPI (the low word of wParam) and the suggested rectangle.
    std::function<void(unsigned dpi, const RECT& suggested)> dpi_changed;
};

class CharacterWindow {
public:
    // Registers the window class once per process, with the program's icons.
    static bool register_class(HINSTANCE instance, const std::wstring& class_name,
                               const std::filesystem::path& executable_folder);

    // Creates the window at (x, y) with side `side`; null on failure, with
    // GetLastError() set.
    static std::unique_ptr<CharacterWindow> create(HINSTANCE instance, const std::wstring& class_name,
                                                   const std::wstring& title, int x, int y, int side,
                                                   CharacterWindowEvents events);
    ~CharacterWindow();
    CharacterWindow(const CharacterWindow&) = delete;
    CharacterWindow& operator=(const CharacterWindow&) = delete;

    HWND handle() const noexcept { return window_; }
    // Messages are handled by the window alone from now on (its owner is
    // going away).
    void clear_events() { events_ = {}; }
    RECT rect() const;
    // Moves without changing size, z-order or activation.
    void move_to(int x, int y);
    // Shows without activating and puts the window at the top of the topmost band.
    void show();
    void bring_to_front();
    void present(const media::Frame* frame) { surface_.present(window_, frame); }
    void present_empty(int side) {
        surface_.present_empty(window_, static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side));
    }
    std::uint64_t presents() const noexcept { return surface_.presents(); }

    // Pointer capture and leave tracking, for the owner's drag handling.
    void capture();
    void release_capture();
    void track_leave();
    // Whether the window under the cursor is this one or one of its own.
    bool under_cursor() const;

private:
    CharacterWindow() = default;
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);

    HWND window_ = nullptr;
    CharacterWindowEvents events_;
    LayeredSurface surface_;
};

}  // namespace torva::win
