// The kept paths being fetched right now, so that one file is downloaded by
// at most one thread: a second caller for the same path waits until the
// first lets go, then finds the file kept.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>

namespace torva::content {

class ClaimSet {
public:
    // Blocks while another thread holds the claim.
    void claim(const std::string& key);
    // Wakes every waiter.
    void release(const std::string& key);
    // How many threads wait for a claim now (for checks from outside).
    std::size_t waiting() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::set<std::string> held_;
    std::size_t waiting_ = 0;
};

// Holds a claim for one scope, released however the scope ends.
class Claim {
public:
    Claim(ClaimSet& set, std::string key) : set_(set), key_(std::move(key)) { set_.claim(key_); }
    ~Claim() { set_.release(key_); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

private:
    ClaimSet& set_;
    std::string key_;
};

}  // namespace torva::content
