/*
 * Keeps whole composed passes in memory so that a looping clip need not be decoded again.
 * PassRecorder gathers the frames of one pass, and ReplayStore files the finished pass under its
 * clip and drawing size, most recently used first, within a byte budget. ReplayCache puts a mutex
 * round each store call, as the store does no locking itself.
 */
#include "media/video/replay_cache.h"

#include <system_error>
#include <utility>

namespace torva::media {

// Any failed query gives no identity, and the decoding thread then works without the cache. Size
// and write time tell a replaced file from the old one at the same path.
std::optional<ClipIdentity> identify_clip(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return std::nullopt;
    const auto size = std::filesystem::file_size(absolute, error);
    if (error) return std::nullopt;
    const auto modified = std::filesystem::last_write_time(absolute, error);
    if (error) return std::nullopt;
    // Normalising is done on the text alone: clips/./a and clips/a become one key, but links are
    // not followed.
    return ClipIdentity{absolute.lexically_normal().string(), static_cast<std::uint64_t>(size),
                        static_cast<std::int64_t>(modified.time_since_epoch().count())};
}

std::shared_ptr<const ReplayPass> ReplayStore::find(const ReplayKey& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key != key) continue;
        // Moves the entry to the front without copying it; the back is where insert evicts first.
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().pass;
    }
    return nullptr;
}

void ReplayStore::erase(std::list<Entry>::iterator it) {
    // Must come before the erase, which destroys the entry. used_ stays the sum of the bytes of
    // all entries.
    used_ -= it->pass->bytes;
    entries_.erase(it);
}

bool ReplayStore::insert(const ReplayKey& key, std::shared_ptr<const ReplayPass> pass) {
    // Refused before anything is dropped, so a pass that can never fit does not empty the store.
    if (!pass || pass->bytes > budget_) return false;
    // Drops each entry of the same path, whatever its drawing size or file version. The iterator
    // steps on first because erasing invalidates the erased position. Eviction follows: with
    // budget 100 and entries of 30 and 60, a new 50 drops the 60 at the back and leaves 80 in use.
    for (auto it = entries_.begin(); it != entries_.end();) {
        const auto here = it++;
        if (here->key.file.path == key.file.path) erase(here);
    }
    while (!entries_.empty() && used_ + pass->bytes > budget_) erase(std::prev(entries_.end()));
    // Read before pass is moved from on the next line.
    used_ += pass->bytes;
    entries_.push_front(Entry{key, std::move(pass)});
    return true;
}

void ReplayStore::keep_size(std::uint32_t width, std::uint32_t height) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        const auto here = it++;
        if (here->key.width != width || here->key.height != height) erase(here);
    }
}

void ReplayStore::clear() noexcept {
    entries_.clear();
    used_ = 0;
}

std::size_t ReplayCache::budget() const {
    std::lock_guard lock(mutex_);
    return store_.budget();
}

std::size_t ReplayCache::used() const {
    std::lock_guard lock(mutex_);
    return store_.used();
}

std::size_t ReplayCache::count() const {
    std::lock_guard lock(mutex_);
    return store_.count();
}

// The caller gets a share of the pass, so it can go on reading after the lock is released and even
// after an eviction.
std::shared_ptr<const ReplayPass> ReplayCache::find(const ReplayKey& key) {
    std::lock_guard lock(mutex_);
    return store_.find(key);
}

bool ReplayCache::insert(const ReplayKey& key, std::shared_ptr<const ReplayPass> pass) {
    // The pass that drops out is freed after the lock, by its last owner.
    std::lock_guard lock(mutex_);
    return store_.insert(key, std::move(pass));
}

void ReplayCache::keep_size(std::uint32_t width, std::uint32_t height) {
    std::lock_guard lock(mutex_);
    store_.keep_size(width, height);
}

void ReplayCache::clear() {
    std::lock_guard lock(mutex_);
    store_.clear();
}

// The static is made once, on the first call, even when several threads arrive together.
std::shared_ptr<ReplayCache> process_replay_cache() {
    static const std::shared_ptr<ReplayCache> cache = std::make_shared<ReplayCache>();
    return cache;
}

PassRecorder::PassRecorder(std::size_t budget_bytes, std::uint64_t expected_bytes)
    : budget_(budget_bytes), too_large_(expected_bytes > budget_bytes), recording_(!too_large_) {}

// Discards a half-recorded pass, so a kept one starts at the first frame. A clip found too large
// stays unrecorded.
void PassRecorder::restart() {
    pass_.reset();
    recording_ = !too_large_;
}

void PassRecorder::add(const Frame& frame, std::uint64_t time_ms) {
    if (!recording_) return;
    if (!pass_) pass_ = std::make_shared<ReplayPass>();
    const std::size_t bytes = frame.pixels.size();
    // Recorded bytes never exceed the budget, so the subtraction cannot wrap. With budget 100 and
    // 80 recorded, a frame of 30 is over the 20 left and the whole pass is given up.
    if (bytes > budget_ - pass_->bytes) {
        too_large_ = true;
        recording_ = false;
        pass_.reset();
        return;
    }
    // A full copy, because the decoding thread moves its own buffer on to the channel.
    pass_->frames.push_back(std::make_shared<const Frame>(frame));
    pass_->times_ms.push_back(time_ms);
    pass_->bytes += bytes;
}

std::shared_ptr<const ReplayPass> PassRecorder::finish() {
    recording_ = false;
    if (!pass_ || pass_->frames.empty()) return nullptr;
    // Leaves the recorder empty, so a second finish returns null and the pass handed out is not
    // changed any more.
    return std::exchange(pass_, nullptr);
}

}  // namespace torva::media
