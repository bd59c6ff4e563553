// The system's notices as the message window and the foreground hook queue
// them (`SystemNotice` of core/app.h), made from the Win32 message
// parameters and read back by the tick.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/app.h"

namespace torva::desktop {

enum class NoticeKind : std::uint8_t {
    SessionChange = 0,
    ScreenPower = 1,
    Suspend = 2,
    Resume = 3,
    DisplaysChanged = 4,
    SecondInstance = 5,
    ForegroundChanged = 6,
    TaskbarCreated = 7,
};

// Session events (`WM_WTSSESSION_CHANGE` wParam) that change the lock state.
inline constexpr std::uint32_t wts_console_connect = 1;
inline constexpr std::uint32_t wts_console_disconnect = 2;
inline constexpr std::uint32_t wts_session_lock = 7;
inline constexpr std::uint32_t wts_session_unlock = 8;

// `WM_POWERBROADCAST` events.
inline constexpr std::uint32_t pbt_apm_suspend = 0x4;
inline constexpr std::uint32_t pbt_apm_resume_suspend = 0x7;
inline constexpr std::uint32_t pbt_apm_resume_automatic = 0x12;
inline constexpr std::uint32_t pbt_power_setting_change = 0x8013;

constexpr SystemNotice make_notice(NoticeKind kind, std::uint8_t flag = 0, std::uint32_t code = 0) noexcept {
    return torva::make_notice(static_cast<std::uint8_t>(kind), flag, code);
}

// `WM_WTSSESSION_CHANGE`: the code is the session event; wParam beyond 32
// bits is not a session event.
std::optional<SystemNotice> session_change_notice(std::uint64_t wparam) noexcept;

// `WM_POWERBROADCAST`. For a power-setting change, `console_display_state`
// says whether the setting's GUID is `GUID_CONSOLE_DISPLAY_STATE` and `data`
// is its data part: screen on (or dimmed) unless its first value is 0. Other
// events and settings, and an empty data part, give none.
std::optional<SystemNotice> power_broadcast_notice(std::uint64_t event, bool console_display_state,
                                                   std::span<const std::uint8_t> data) noexcept;

struct DecodedNotice {
    std::optional<NoticeKind> kind;  // none for a kind this program does not know
    std::uint8_t flag = 0;
    std::uint32_t code = 0;
    bool operator==(const DecodedNotice&) const = default;
};

DecodedNotice decode_notice(SystemNotice notice) noexcept;

}  // namespace torva::desktop
