#include "content/refresh_threads.h"

#include <thread>

#include "core/os.h"

namespace torva::content {

namespace {

// Runs `work` on a detached thread of that name; the thread owns the sender,
// so an early end of any kind shows as Ended at the receiver.
template <class T, class Work>
OneShotReceiver<T> spawn(const char* name, Work work, Wake wake) {
    auto [sender, receiver] = one_shot<T>();
    try {
        std::thread([name, sender = std::move(sender), work = std::move(work), wake = std::move(wake)]() mutable {
            os::set_thread_name(name);
            try {
                sender.send(work());
            } catch (...) {
                // Nothing may leave the thread; the receiver sees it ended.
            }
            // Drop the sender before waking, so the main loop finds the end.
            { auto done = std::move(sender); }
            try {
                if (wake) wake();
            } catch (...) {
                // A loop that is not woken still finds the result on its next turn.
            }
        }).detach();
    } catch (...) {
        // No thread: the sender was destroyed with the lambda, the receiver
        // sees the end.
    }
    return std::move(receiver);
}

}  // namespace

CheckReceiver start_check(FetchConfig config, std::shared_ptr<const HttpClient> http, Wake wake) {
    if (!http) http = std::make_shared<const HttpClient>();
    return spawn<DeliveryResult>(
        "torva-check", [config = std::move(config), http = std::move(http)] { return fetch(config, *http); },
        std::move(wake));
}

KeepReceiver start_keep(std::shared_ptr<const Kept> kept, FetchedDelivery result, Wake wake) {
    return spawn<KeepOutcome>(
        "torva-keep",
        [kept = std::move(kept), result = std::move(result)]() -> KeepOutcome {
            return kept->keep_release(result.delivery, result.release_id, result.number.value_or(unnumbered_release));
        },
        std::move(wake));
}

}  // namespace torva::content
