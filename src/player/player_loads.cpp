// The player's requests to the loader and what it does with the answers.
#include "core/read_file.h"
#include "core/try.h"
#include "media/still/still_decode.h"
#include "player/player.h"

namespace torva::player {

namespace {

// A file that cannot be read ends the function early with the read's error; on_result treats that
// like a failed decode and goes on without a still.
Result<media::Frame> read_still(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    TORVA_TRY(const auto bytes, read_file_bytes(path));
    return media::decode_still(media::Bytes(bytes.data(), bytes.size()), width, height);
}

}  // namespace

std::uint64_t Player::submit(PendingLoad load, content::LoadKind kind) {
    const std::uint64_t id = ++next_job_;
    const std::string source = load.source;
    // Recorded before the loader hears of the job, since the poll below may already bring the
    // answer and on_result looks it up by id. The source was copied first because load is moved
    // from here.
    pending_.emplace(id, std::move(load));
    if (loader_) {
        loader_->submit(content::LoadJob{id, source, kind});
    } else {
        pending_.erase(id);
        on_result(content::LoadResult{id, std::string("no loader for ") + source});
        return id;
    }
    // A file already on disk starts loading in the same turn.
    poll();
    return id;
}

// Removes the entry as well as cancelling in the loader: on_result ignores an id that has no
// entry, so a late answer has no effect. The predicate must leave pending_ alone while this walks
// it.
void Player::cancel_where(const std::function<bool(const PendingLoad&)>& unwanted) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (!unwanted(it->second)) {
            ++it;
            continue;
        }
        if (loader_) loader_->cancel(it->first);
        it = pending_.erase(it);
    }
}

void Player::poll() {
    if (!loader_) return;
    while (auto result = loader_->poll()) on_result(std::move(*result));
    note_frame();
}

void Player::on_result(content::LoadResult result) {
    const auto found = pending_.find(result.id);
    if (found == pending_.end()) return;
    // Taken out before it is acted on, because the handling may submit or cancel loads and so
    // change pending_.
    const PendingLoad load = std::move(found->second);
    pending_.erase(found);
    if (closed_) return;
    const std::filesystem::path* path = result.path();
    switch (load.kind) {
        case PendingLoad::Kind::SlotClip: {
            auto& request = requests_[load.slot];
            // The answer counts only if the slot still holds the very request that asked, and its
            // id is still the one generation() gives.
            if (!request || request->request_id != load.request_id || load.request_id != generation()) return;
            if (!path) {
                if (request->opening) {
                    first_clip_ready();
                } else if (!request->reported) {
                    request->reported = true;
                    process(engine::ClipFailed{request->clip});
                }
                return;
            }
            slot_sources_[load.slot] = load.source;
            // A preloaded clip that is ready already is announced by the slot's next update.
            slots_[load.slot]->load(*path, width_, height_, now());
            return;
        }
        case PendingLoad::Kind::Preload: {
            // The slot is picked when the answer comes, not when it was asked for, as the two may
            // have changed places. A request that has claimed it meanwhile goes first and the
            // preload is let go.
            const std::size_t other = other_slot();
            if (!path || requests_[other]) return;
            slot_sources_[other] = load.source;
            slots_[other]->load(*path, width_, height_, now());
            return;
        }
        case PendingLoad::Kind::Still: {
            if (!hold_ || hold_->request_id != load.request_id || load.request_id != generation()) return;
            std::optional<media::Frame> still;
            // A still that cannot be had leaves the hold without a picture.
            if (path) {
                if (auto decoded = read_still(*path, width_, height_)) still = std::move(decoded).value();
            }
            show_hold(load.node, std::move(still), load.opening);
            return;
        }
        case PendingLoad::Kind::Sound: {
            const media::ClipSound* sound = result.sound();
            if (!sound) return;
            sounds_.insert_or_assign(load.source, *sound);
            if (sound_on_) start_voice(*sound, load.volume, load.loop);
            return;
        }
    }
}

}  // namespace torva::player
