// A channel that carries exactly one message from a worker thread to the
// main loop, which polls it without blocking. A sender dropped without
// sending (its thread ended early) is seen as "ended"; a receiver dropped
// first lets the late message go nowhere.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace torva::content {

template <class T>
class OneShotSender;
template <class T>
class OneShotReceiver;

template <class T>
struct OneShotState {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<T> message;
    bool ended = false;  // sent, or the sender is gone
};

// What a poll finds: nothing yet, the message, or a sender that went away
// without one.
struct Waiting {};
struct Ended {};
template <class T>
using Polled = std::variant<Waiting, T, Ended>;

template <class T>
class OneShotSender {
public:
    explicit OneShotSender(std::shared_ptr<OneShotState<T>> state) : state_(std::move(state)) {}
    OneShotSender(OneShotSender&&) noexcept = default;
    OneShotSender& operator=(OneShotSender&&) = delete;
    OneShotSender(const OneShotSender&) = delete;
    ~OneShotSender() {
        if (state_) finish(std::nullopt);
    }

    void send(T message) {
        if (state_) finish(std::move(message));
        state_.reset();
    }

private:
    void finish(std::optional<T> message) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->ended) return;
            state_->message = std::move(message);
            state_->ended = true;
        }
        state_->changed.notify_all();
    }
    std::shared_ptr<OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
public:
    explicit OneShotReceiver(std::shared_ptr<OneShotState<T>> state) : state_(std::move(state)) {}

    // Never blocks. After the message or the end has been seen once, the
    // receiver is spent and reports Ended.
    Polled<T> poll() {
        std::lock_guard lock(state_->mutex);
        return take_locked();
    }

    // Blocks until the message or the end is there for `poll` (for tools
    // and checks).
    void wait() const {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [this] { return state_->ended; });
    }

private:
    Polled<T> take_locked() {
        if (!state_->ended) return Waiting{};
        if (!state_->message) return Ended{};
        Polled<T> out(std::in_place_index<1>, std::move(*state_->message));
        state_->message.reset();
        return out;
    }
    std::shared_ptr<OneShotState<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> one_shot() {
    auto state = std::make_shared<OneShotState<T>>();
    return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace torva::content
