// The update schedule on the main thread: an hourly check on the thread
// "updates", its one-shot result, and, with a package downloaded, the idle
// polling that ends the program for the install. Time and idleness come
// from the caller, so the schedule runs the same under tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "upkeep/update_check.h"
#include "upkeep/update_config.h"

namespace torva::upkeep {

inline constexpr double kCheckEverySeconds = 3600.0;

class Updater {
public:
    // Runs on the thread "updates"; must not touch the main thread's state.
    using Check = std::function<Result<CheckOutcome>()>;
    // Runs `work` on a new thread "updates".
    using ThreadStarter = std::function<void(std::function<void()> work)>;
    // Seconds since the user's last input.
    using IdleSeconds = std::function<double()>;

    // `wake` is called on the update thread when its result is ready. The
    // first check is due at once.
    Updater(UpdateConfig config, Check check, ThreadStarter start_thread, IdleSeconds idle, std::function<void()> wake,
            double now);

    struct Poll {
        bool exit_for_update = false;  // asked once, when idle with a package
        double wait = 3600.0;          // seconds until the next check or idle check
        std::vector<std::string> lines;
    };
    // Collects a finished check, starts a due one, and checks idleness.
    Poll poll(double now);

    const UpdateConfig& config() const noexcept { return config_; }
    bool checking() const noexcept { return checking_; }
    const std::optional<DownloadedUpdate>& downloaded() const noexcept { return downloaded_; }

private:
    struct Channel;

    UpdateConfig config_;
    Check check_;
    ThreadStarter start_thread_;
    IdleSeconds idle_;
    std::function<void()> wake_;
    std::shared_ptr<Channel> channel_;
    bool checking_ = false;
    bool exit_asked_ = false;
    double next_check_ = 0.0;
    double next_idle_check_ = 0.0;
    std::optional<DownloadedUpdate> downloaded_;
};

// The real thread: named "updates", detached (a check left running at exit
// ends with the process).
void start_update_thread(std::function<void()> work);

}  // namespace torva::upkeep
