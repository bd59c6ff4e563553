/*
 * Keeps the held keys in a set under one mutex; claimers sleep on a condition variable until their
 * key has left the set.
 */
#include "content/claim_set.h"

namespace torva::content {

void ClaimSet::claim(const std::string& key) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    released_.wait(lock, [&] { return held_.find(key) == held_.end(); });
    --waiting_;
    held_.insert(key);
}

void ClaimSet::release(const std::string& key) {
    {
        std::lock_guard lock(mutex_);
        held_.erase(key);
    }
    // All keys share this condition variable, so waking just one thread could pick a waiter for
    // another key.
    released_.notify_all();
}

std::size_t ClaimSet::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

}  // namespace torva::content
