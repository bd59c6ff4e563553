// A first-in first-out queue between threads that can be closed: closing
// drops what is still waiting (nobody wants it any more), a closed queue
// takes no more items, and a taker blocked on it wakes with nothing.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace torva::content {

template <class T>
class JobQueue {
public:
    // False once the queue is closed.
    bool push(T item) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
            items_.push_back(std::move(item));
        }
        ready_.notify_one();
        return true;
    }

    // Blocks until an item is there or the queue is closed.
    std::optional<T> take() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || !items_.empty(); });
        return pop_locked();
    }

    // Never blocks.
    std::optional<T> try_take() {
        std::lock_guard lock(mutex_);
        return pop_locked();
    }

    // Drops the waiting items that `unwanted` picks; returns how many.
    template <class Pred>
    std::size_t remove_if(Pred unwanted) {
        std::lock_guard lock(mutex_);
        return std::erase_if(items_, unwanted);
    }

    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            items_.clear();
        }
        ready_.notify_all();
    }

private:
    std::optional<T> pop_locked() {
        if (items_.empty()) return std::nullopt;
        std::optional<T> item(std::move(items_.front()));
        items_.pop_front();
        return item;
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> items_;
    bool closed_ = false;
};

}  // namespace torva::content
