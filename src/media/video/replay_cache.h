// Composed frames of whole loop passes, kept so that later passes of a loop
// show them again instead of decoding. A pass is recorded while the thread
// decodes it, kept once it is whole, and shared read-only from then on: a
// replayed frame costs no decode, no composition and no copy.
//
// ReplayStore is the bookkeeping alone (no locks, no threads); ReplayCache is
// the same behind a mutex, one for the whole process, that decoding threads
// and the player share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/video/frame.h"

namespace torva::media {

inline constexpr std::size_t default_replay_budget = std::size_t{48} << 20;

// A clip file as it is on disk. Path, size and modification time rather than
// a hash of the contents: the identity is known from one stat before the file
// is read, and a new release or a repaired file is a new file (another name
// or a later time), never the same bytes rewritten in place unnoticed.
struct ClipIdentity {
    std::string path;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // the file clock's ticks
    bool operator==(const ClipIdentity&) const = default;
};

// Absent when the file cannot be looked at; such a clip streams.
std::optional<ClipIdentity> identify_clip(const std::filesystem::path& path);

struct ReplayKey {
    ClipIdentity file;
    std::uint32_t width = 0;  // the drawing size the frames were composed at
    std::uint32_t height = 0;
    bool operator==(const ReplayKey&) const = default;
};

// One whole pass in decoding order, each frame with its presentation time.
struct ReplayPass {
    std::vector<std::shared_ptr<const Frame>> frames;
    std::vector<std::uint64_t> times_ms;
    std::size_t bytes = 0;  // the frames' pixels
};

class ReplayStore {
public:
    explicit ReplayStore(std::size_t budget_bytes) : budget_(budget_bytes) {}

    std::size_t budget() const noexcept { return budget_; }
    std::size_t used() const noexcept { return used_; }
    std::size_t count() const noexcept { return entries_.size(); }

    // The kept pass, which becomes the most recently used; null when none.
    std::shared_ptr<const ReplayPass> find(const ReplayKey& key);
    // Keeps `pass` for `key`, letting go of the least recently used passes
    // until it fits, and of the same file's passes at other sizes. A pass
    // larger than the whole budget is not kept: returns false.
    bool insert(const ReplayKey& key, std::shared_ptr<const ReplayPass> pass);
    // The drawing size changed: passes composed at any other size go.
    void keep_size(std::uint32_t width, std::uint32_t height);
    void clear() noexcept;

private:
    struct Entry {
        ReplayKey key;
        std::shared_ptr<const ReplayPass> pass;
    };
    void erase(std::list<Entry>::iterator it);

    std::size_t budget_;
    std::size_t used_ = 0;
    std::list<Entry> entries_;  // the most recently used first
};

class ReplayCache {
public:
    explicit ReplayCache(std::size_t budget_bytes = default_replay_budget) : store_(budget_bytes) {}

    std::size_t budget() const;
    std::size_t used() const;
    std::size_t count() const;
    std::shared_ptr<const ReplayPass> find(const ReplayKey& key);
    bool insert(const ReplayKey& key, std::shared_ptr<const ReplayPass> pass);
    void keep_size(std::uint32_t width, std::uint32_t height);
    void clear();

private:
    mutable std::mutex mutex_;
    ReplayStore store_;
};

// The one cache of the process, with the default budget.
std::shared_ptr<ReplayCache> process_replay_cache();

// Records the pass being decoded, frame by frame, for the cache. A pass that
// would not fit in `budget_bytes` is given up at once and never tried again
// on this clip: it streams as before.
class PassRecorder {
public:
    // `expected_bytes`: what the whole pass will take, when known from the
    // clip's frame count, so that a clip too large is not copied at all.
    explicit PassRecorder(std::size_t budget_bytes, std::uint64_t expected_bytes = 0);

    // Decoding went back to the first frame.
    void restart();
    // Copies the frame just composed.
    void add(const Frame& frame, std::uint64_t time_ms);
    // The pass reached its end: the whole pass, or null when it was given up
    // or already taken. Recording stops until the next restart.
    std::shared_ptr<const ReplayPass> finish();
    bool recording() const noexcept { return recording_; }

private:
    std::size_t budget_;
    bool too_large_ = false;
    bool recording_ = true;
    std::shared_ptr<ReplayPass> pass_;
};

}  // namespace torva::media
