// For stepping a player on a simulated clock (the headless player and the
// checks): waits in real time until the loader has answered every job and
// every slot's decoding thread has queued what will be due by then, ended or
// given up, so that what the player shows does not depend on how fast the
// machine is.
#pragma once

#include <chrono>
#include <functional>

#include "content/loader.h"
#include "player/player.h"

namespace torva::player {

// `at` is the application time of the next turn. False when something took
// longer than `timeout`. Slots that `ignore` picks are not waited for.
bool wait_until_settled(Player& player, const content::Loader& loader, double at, std::chrono::milliseconds timeout,
                        const std::function<bool(const Slot&)>& ignore = {});

}  // namespace torva::player
