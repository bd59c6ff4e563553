/*
 * Waits in two stages, and their order matters. First the loader's answers are awaited and polled
 * into the player, in rounds, because an answer may submit further loads or set a slot decoding.
 * Then thread_caught_up waits on the decode channel of each slot not ignored. The timeout holds
 * for each wait by itself, not for the whole call.
 */
#include "player/settle.h"

#include <algorithm>

namespace torva::player {

namespace {

bool thread_caught_up(const Slot& slot, double at, std::chrono::milliseconds timeout) {
    const media::DecodeChannel* channel = slot.channel();
    if (!channel || slot.state() == SlotState::Idle || slot.state() == SlotState::Failed) return true;
    const double due = slot.state() == SlotState::Ready ? slot.position_ms(at) : 0.0;
    return channel->wait_until(
        [due](const media::ChannelState& s) {
            if (s.finished) return true;
            if (s.restart) return false;
            if (s.ended || s.queued.size() >= media::frames_ahead) return true;
            // A frame past the due time shows that the due ones are in: for 40 ms one at 41 will
            // do, one at 40 will not.
            return std::any_of(s.queued.begin(), s.queued.end(), [&](const auto& q) {
                return q.first == s.generation && static_cast<double>(q.second) > due + 0.5;
            });
        },
        timeout);
}

}  // namespace

bool wait_until_settled(Player& player, const content::Loader& loader, double at, std::chrono::milliseconds timeout,
                        const std::function<bool(const Slot&)>& ignore) {
    // Answers may start loads, whose files may be answered at once: a few
    // rounds settle every chain.
    for (int round = 0; round < 8; ++round) {
        if (!loader.wait_until_answered(timeout)) return false;
        if (loader.outstanding() == 0) break;
        player.poll();
    }
    bool settled = true;
    for (std::size_t i = 0; i < 2; ++i) {
        if (ignore && ignore(player.slot(i))) continue;
        settled = thread_caught_up(player.slot(i), at, timeout) && settled;
    }
    return settled;
}

}  // namespace torva::player
