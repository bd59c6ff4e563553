/*
 * Drives periodic update checks from a polling loop. poll starts a check on another thread,
 * collects its result from a shared Channel on a later call and, once a package is downloaded,
 * asks a single time for an exit when the user has been idle long enough. The remaining members
 * have no lock, so poll must stay on one thread.
 */
#include "upkeep/updater.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "core/os.h"

namespace torva::upkeep {

// One result, written once by the update thread and taken by the main one.
struct Updater::Channel {
    std::mutex mutex;
    std::optional<Result<CheckOutcome>> result;
};

Updater::Updater(UpdateConfig config, Check check, ThreadStarter start_thread, IdleSeconds idle,
                 std::function<void()> wake, double now)
    : config_(std::move(config)),
      check_(std::move(check)),
      start_thread_(std::move(start_thread)),
      idle_(std::move(idle)),
      wake_(std::move(wake)),
      next_check_(now) {}

Updater::Poll Updater::poll(double now) {
    Poll out;
    if (!config_.on) return out;

    if (checking_) {
        std::optional<Result<CheckOutcome>> result;
        {
            // Only the swap happens under the lock; the result is judged after it is released.
            std::lock_guard lock(channel_->mutex);
            result.swap(channel_->result);
        }
        if (result) {
            checking_ = false;
            channel_.reset();
            if (!*result) {
                out.lines.push_back("[app] update check: " + result->error());
            } else if (!(*result)->update) {
                out.lines.push_back("[app] no newer version: the feed offers " + (*result)->feed_version +
                                    ", this is " + config_.current_version);
            } else {
                downloaded_ = std::move((*result)->update);
                out.lines.push_back("[app] version " + downloaded_->version + " downloaded");
                // Lets the idle test below run in this same poll.
                next_idle_check_ = now;
            }
        }
    }

    if (!checking_ && !downloaded_ && now >= next_check_) {
        checking_ = true;
        // Counted from the start of a check, so a failed one also waits for the full period.
        next_check_ = now + kCheckEverySeconds;
        channel_ = std::make_shared<Channel>();
        // Captures copies instead of this, so the thread does not depend on the Updater's
        // lifetime; the shared pointer keeps the channel alive.
        start_thread_([channel = channel_, check = check_, wake = wake_] {
            Result<CheckOutcome> result = check();
            {
                std::lock_guard lock(channel->mutex);
                channel->result.emplace(std::move(result));
            }
            // Comes after the result is stored and the lock released, so the woken loop finds it.
            if (wake) wake();
        });
    }

    if (downloaded_ && !exit_asked_ && now >= next_idle_check_) {
        next_idle_check_ = now + config_.idle_period;
        if (idle_() >= config_.idle_wait) {
            exit_asked_ = true;
            out.exit_for_update = true;
        }
    }

    // A running check wakes the loop itself when it ends.
    if (downloaded_) {
        if (!exit_asked_) out.wait = std::min(out.wait, next_idle_check_ - now);
    } else if (!checking_) {
        out.wait = std::min(out.wait, next_check_ - now);
    }
    // An overdue time gives a negative wait, raised to 0 here; the upper limit is one hour.
    out.wait = std::clamp(out.wait, 0.0, 3600.0);
    return out;
}

void start_update_thread(std::function<void()> work) {
    std::thread([work = std::move(work)] {
        os::set_thread_name("updates");
        work();
    }).detach();
}

}  // namespace torva::upkeep
