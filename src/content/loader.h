// Turns every media reference of a delivery (a clip, a still, a sound) into a
// local file on two worker threads, "torva-files-0" and "torva-files-1", so
// that slow downloads never hold up the player. Remote files land in the
// store on the way, so each is fetched at most once.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "content/kept.h"
#include "core/result.h"
#include "media/sound/clip_sound.h"

namespace torva::content {

enum class LoadKind : std::uint8_t {
    Resolve,  // a local path (clips and stills)
    Sound,    // the sound decoded whole
};

struct LoadJob {
    std::uint64_t id = 0;  // chosen by the player
    std::string source;    // a URL or a path, as the delivery gives it
    LoadKind kind = LoadKind::Resolve;
};

struct LoadResult {
    std::uint64_t id = 0;
    std::variant<std::filesystem::path, media::ClipSound, std::string> outcome;

    const std::filesystem::path* path() const { return std::get_if<std::filesystem::path>(&outcome); }
    const media::ClipSound* sound() const { return std::get_if<media::ClipSound>(&outcome); }
    const std::string* message() const { return std::get_if<std::string>(&outcome); }
};

// A local file for the source: an existing absolute path (a leading
// "file://" dropped); with a store, a remote URL's kept file, downloaded now
// when missing; else the source as a path when it exists.
Result<std::filesystem::path> resolve_source(const Kept* kept, std::string_view source);

// The local file for the source when finding it needs no download: an
// answer from the rule above, or nothing when a remote file is not kept yet.
std::optional<Result<std::filesystem::path>> resolve_without_download(const Kept* kept, std::string_view source);

// The message of a job whose source was marked failed.
std::string given_up_message(std::string_view source);

// Does one job, whatever happens, into a result.
LoadResult run_load_job(const Kept* kept, const LoadJob& job);

class Loader {
public:
    // Called on a worker thread after each result it sends, so that the
    // thread that polls can be woken (the Windows shell posts WM_APP+1).
    using Wake = std::function<void()>;

    // `kept` may be null: the player then plays local files only. Fails when
    // a worker thread cannot be started.
    static Result<std::unique_ptr<Loader>> start(std::shared_ptr<const Kept> kept, Wake wake = {});

    // Closes the job queue; each worker ends after the job it is on, without
    // anyone waiting for it.
    ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    // A file to resolve that needs no download (a local path, a kept file,
    // or a source that cannot be there) is answered here and now, so that a
    // `poll` right after finds it; the rest goes to the workers.
    void submit(LoadJob job);
    // The job is no longer wanted: it leaves the queue if no worker took it
    // yet, and its result is never handed out.
    void cancel(std::uint64_t id);
    // Every later job for this source fails at once, without a download.
    void mark_failed(std::string_view source);
    // A finished job, in the order they finish; never blocks.
    std::optional<LoadResult> poll();
    // Blocks until a job finishes (for tools and checks).
    std::optional<LoadResult> wait();
    // Jobs submitted and neither handed out nor cancelled.
    std::size_t outstanding() const;
    // Waits until every such job has its result waiting for `poll` (for
    // tools and checks that step a simulated clock); false after `timeout`.
    bool wait_until_answered(std::chrono::milliseconds timeout) const;

    struct Queues;

private:
    explicit Loader(std::shared_ptr<Queues> queues) : queues_(std::move(queues)) {}
    std::shared_ptr<Queues> queues_;
};

}  // namespace torva::content
