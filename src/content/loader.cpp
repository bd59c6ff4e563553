/*
 * Answers load jobs with a local path, a decoded sound or a message, using two detached worker
 * threads. `submit` enters the id in `open` and either answers at once or queues the job; `send`
 * puts the result in `results`, and `poll` or `wait` hands it out only while its id is still open.
 * That last test is how a cancelled job's late result gets dropped. The Loader and both workers
 * share one Queues object, so the Loader can go away while a worker is still busy.
 */
#include "content/loader.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "content/job_queue.h"
#include "content/kept_names.h"
#include "core/os.h"
#include "core/read_file.h"
#include "core/text.h"
#include "media/sound/sound_decode.h"

namespace torva::content {

namespace fs = std::filesystem;

// `kept` and `wake` are set before the workers start and not changed afterwards, so they are read
// without `lock`.
struct Loader::Queues {
    std::shared_ptr<const Kept> kept;
    Wake wake;
    JobQueue<LoadJob> jobs;
    JobQueue<LoadResult> results;

    // Guards the two sets below, shared by the player's thread and the workers.
    std::mutex lock;
    std::set<std::uint64_t> open;      // submitted, neither handed out nor cancelled
    std::set<std::uint64_t> answered;  // of those, the ones whose result waits in `results`
    std::condition_variable answer;
    // The transparent comparison lets `has_failed` search with a string_view without building a
    // string. Entries are not removed, so a source stays failed as long as the Loader lives.
    std::set<std::string, std::less<>> failed;

    bool wanted(std::uint64_t id) {
        std::lock_guard guard(lock);
        return open.count(id) != 0;
    }
    bool has_failed(std::string_view source) {
        std::lock_guard guard(lock);
        return failed.find(source) != failed.end();
    }
    void send(LoadResult result) {
        const std::uint64_t id = result.id;
        // Pushed before the id is marked answered, so whoever sees the mark in
        // `wait_until_answered` finds the result already in the queue.
        results.push(std::move(result));
        {
            std::lock_guard guard(lock);
            // `poll` may have handed the result out since the push, or `cancel` closed the job.
            // Adding the id then would leave a stale entry in `answered` and upset the size
            // comparison in `wait_until_answered`.
            if (open.count(id) != 0) answered.insert(id);
        }
        answer.notify_all();
        // Called without holding `lock`, so a callback that calls back into the Loader does not
        // deadlock.
        if (wake) wake();
    }
    // Under `lock`: the job is handed out or no longer wanted.
    void close_job(std::uint64_t id) {
        open.erase(id);
        answered.erase(id);
    }
};

namespace {

// "\\server\share\..." and "\\.\device" (any mix of slashes): opening
// one makes Windows contact that server, and sign in to it with the user's
// credentials, or open a device or pipe. A delivery never needs them, so
// such a source is never a file here. "\\?\C:\..." is a local path.
bool is_network_or_device_path(std::string_view text) noexcept {
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    if (text.size() < 2 || !separator(text[0]) || !separator(text[1])) return false;
    // The size test guards the indexes up to 5. "\\?\C:\a" passes, while "\\?\UNC\server" is
    // refused because "N" stands where the colon must be.
    const bool long_local = text.size() >= 6 && text[2] == '?' && separator(text[3]) &&
                            ((text[4] >= 'A' && text[4] <= 'Z') || (text[4] >= 'a' && text[4] <= 'z')) &&
                            text[5] == ':';
    return !long_local;
}

bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void work(const std::shared_ptr<Loader::Queues>& queues, const char* name) {
    os::set_thread_name(name);
    while (auto job = queues->jobs.take()) {
        // `cancel` closes the id before it searches the queue, so a job taken just in between is
        // caught here and costs no download.
        if (!queues->wanted(job->id)) continue;
        // Tested again although `submit` did so, because the source may have been marked failed
        // while the job was queued.
        if (queues->has_failed(job->source)) {
            queues->send(LoadResult{job->id, given_up_message(job->source)});
            continue;
        }
        queues->send(run_load_job(queues->kept.get(), *job));
    }
}

}  // namespace

Result<fs::path> resolve_source(const Kept* kept, std::string_view source) {
    std::string_view local = source;
    if (local.substr(0, 7) == "file://") local.remove_prefix(7);
    const fs::path local_path = path_from_utf8(local);
    // The network test must come before `is_file`, since merely asking whether such a path exists
    // already contacts the server.
    if (!is_network_or_device_path(local) && local_path.is_absolute() && is_file(local_path)) return local_path;

    // Without a store a relative path fails here too; only an existing absolute path gets this far
    // up the list.
    if (!kept) return fail("no local file for " + std::string(source));

    if (is_remote_url(source)) {
        fs::path kept_path = kept->kept_path(source);
        if (is_file(kept_path)) return kept_path;
        return kept->keep_file(source);
    }

    const fs::path path = path_from_utf8(source);
    if (!is_network_or_device_path(source) && is_file(path)) return path;
    return fail(std::string(source) + " is not there");
}

std::optional<Result<fs::path>> resolve_without_download(const Kept* kept, std::string_view source) {
    // Without a store a remote URL goes on to `resolve_source`, which fails it at once without a
    // download.
    if (kept && is_remote_url(source) && !is_file(kept->kept_path(source))) return std::nullopt;
    return resolve_source(kept, source);
}

std::string given_up_message(std::string_view source) { return std::string(source) + " was given up"; }

LoadResult run_load_job(const Kept* kept, const LoadJob& job) {
    LoadResult result{job.id, std::string()};
    try {
        auto path = resolve_source(kept, job.source);
        if (!path) {
            result.outcome = std::move(path).error();
            return result;
        }
        if (job.kind == LoadKind::Resolve) {
            result.outcome = std::move(path).value();
            return result;
        }
        auto bytes = read_file_bytes(*path);
        if (!bytes) {
            result.outcome = std::move(bytes).error();
            return result;
        }
        // No name goes in: the bytes alone say what kind of sound file it is.
        auto sound = media::decode_sound_file(*bytes, "");
        if (!sound) result.outcome = sound.error().message;
        else result.outcome = std::move(sound).value();
    } catch (...) {
        result.outcome = std::string("out of memory");
    }
    return result;
}

Result<std::unique_ptr<Loader>> Loader::start(std::shared_ptr<const Kept> kept, Wake wake) {
    auto queues = std::make_shared<Queues>();
    queues->kept = std::move(kept);
    queues->wake = std::move(wake);
    try {
        std::thread(work, queues, "torva-files-0").detach();
        std::thread(work, queues, "torva-files-1").detach();
    } catch (const std::exception& error) {
        queues->jobs.close();  // a worker that did start ends at once
        return fail(std::string("cannot start the file workers: ") + error.what());
    }
    return std::unique_ptr<Loader>(new Loader(std::move(queues)));
}

// A worker in the middle of a job still sends its result and calls `wake` after this, so whatever
// the callback uses must outlive that job.
Loader::~Loader() { queues_->jobs.close(); }

void Loader::submit(LoadJob job) {
    {
        std::lock_guard guard(queues_->lock);
        // The id must be open before any result can be sent, or `poll` would throw the result
        // away. An id reused while still open makes one entry, and only its first result is handed
        // out.
        queues_->open.insert(job.id);
    }
    if (queues_->has_failed(job.source)) {
        queues_->send(LoadResult{job.id, given_up_message(job.source)});
        return;
    }
    if (job.kind == LoadKind::Resolve) {
        if (auto found = resolve_without_download(queues_->kept.get(), job.source)) {
            LoadResult result{job.id, std::string()};
            if (*found) result.outcome = std::move(*found).value();
            else result.outcome = std::move(*found).error();
            queues_->send(std::move(result));
            return;
        }
    }
    queues_->jobs.push(std::move(job));
}

void Loader::cancel(std::uint64_t id) {
    {
        std::lock_guard guard(queues_->lock);
        queues_->close_job(id);
    }
    queues_->jobs.remove_if([id](const LoadJob& job) { return job.id == id; });
}

void Loader::mark_failed(std::string_view source) {
    std::lock_guard guard(queues_->lock);
    queues_->failed.emplace(source);
}

std::optional<LoadResult> Loader::poll() {
    // Results of cancelled jobs are taken and dropped until one with an open id turns up.
    while (auto result = queues_->results.try_take()) {
        std::lock_guard guard(queues_->lock);
        if (queues_->open.count(result->id) != 0) {
            queues_->close_job(result->id);
            return result;
        }
    }
    return std::nullopt;
}

std::optional<LoadResult> Loader::wait() {
    for (;;) {
        {
            std::lock_guard guard(queues_->lock);
            // With no open job no result is due, and `take` could block for good. The lock is
            // released before that call so that the workers can go on.
            if (queues_->open.empty()) return std::nullopt;
        }
        auto result = queues_->results.take();
        if (!result) return std::nullopt;
        std::lock_guard guard(queues_->lock);
        if (queues_->open.count(result->id) != 0) {
            queues_->close_job(result->id);
            return result;
        }
    }
}

bool Loader::wait_until_answered(std::chrono::milliseconds timeout) const {
    std::unique_lock guard(queues_->lock);
    // `answered` holds only ids that are also in `open`, so equal sizes mean equal sets: two open
    // and one answered waits on, and no jobs at all returns true at once.
    return queues_->answer.wait_for(guard, timeout, [&] { return queues_->answered.size() == queues_->open.size(); });
}

std::size_t Loader::outstanding() const {
    std::lock_guard guard(queues_->lock);
    return queues_->open.size();
}

}  // namespace torva::content
