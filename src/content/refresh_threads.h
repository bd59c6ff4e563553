// The two worker threads of the delivery refresh: "torva-check" performs one
// fetch, "torva-keep" keeps one release's files. Each gets its own copies of
// what it needs and sends exactly one message; the main loop polls for it.
#pragma once

#include <functional>
#include <memory>

#include "content/fetch.h"
#include "content/kept.h"
#include "content/one_shot.h"
#include "core/result.h"

namespace torva::content {

using CheckReceiver = OneShotReceiver<DeliveryResult>;
using KeepOutcome = Result<KeptDelivery>;
using KeepReceiver = OneShotReceiver<KeepOutcome>;

// Called on the worker thread after its message is sent, so that a main loop
// asleep in its wait looks again (the shell posts a message to its window).
using Wake = std::function<void()>;

// A release number for an answer that carries none: the release is kept
// under number 0, which no numbered release of the service uses.
inline constexpr std::uint64_t unnumbered_release = 0;

// A thread that cannot be started is a receiver that has ended.
CheckReceiver start_check(FetchConfig config, std::shared_ptr<const HttpClient> http, Wake wake);
KeepReceiver start_keep(std::shared_ptr<const Kept> kept, FetchedDelivery result, Wake wake);

}  // namespace torva::content
