/*
 * Packs Win32 message parameters into the compact notices that are queued, and unpacks them again.
 * Messages that carry nothing of use give no notice, so the caller has nothing to queue.
 */
#include "desktop/system_notice.h"

#include <limits>

namespace torva::desktop {

namespace {

// The display state is a DWORD (0 off, 1 on, 2 dimmed); a shorter data part
// still carries its low byte.
std::uint32_t first_value(std::span<const std::uint8_t> data) noexcept {
    // Needs at least one byte; power_broadcast_notice turns empty data away before calling.
    if (data.size() < 4) return data[0];
    return std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 |
           std::uint32_t{data[3]} << 24;
}

}  // namespace

std::optional<SystemNotice> session_change_notice(std::uint64_t wparam) noexcept {
    // Without this test the cast would cut 0x100000007 down to 7, which is a session lock.
    if (wparam > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return make_notice(NoticeKind::SessionChange, 0, static_cast<std::uint32_t>(wparam));
}

std::optional<SystemNotice> power_broadcast_notice(std::uint64_t event, bool console_display_state,
                                                   std::span<const std::uint8_t> data) noexcept {
    switch (event) {
        case pbt_apm_suspend: return make_notice(NoticeKind::Suspend);
        case pbt_apm_resume_suspend:
        case pbt_apm_resume_automatic: return make_notice(NoticeKind::Resume);
        case pbt_power_setting_change:
            if (!console_display_state || data.empty()) return std::nullopt;
            // Dimmed (2) counts as on, so the flag is only 0 or 1.
            return make_notice(NoticeKind::ScreenPower, first_value(data) != 0 ? 1 : 0);
        default: return std::nullopt;
    }
}

DecodedNotice decode_notice(SystemNotice notice) noexcept {
    DecodedNotice d{std::nullopt, notice_flag(notice), notice_code(notice)};
    const std::uint8_t kind = notice_kind(notice);
    // TaskbarCreated is the highest kind, so a kind added after it must also raise this bound, or
    // it decodes as none.
    if (kind <= static_cast<std::uint8_t>(NoticeKind::TaskbarCreated)) d.kind = static_cast<NoticeKind>(kind);
    return d;
}

}  // namespace torva::desktop
