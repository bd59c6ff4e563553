/*
 * Works out where the files of one canvas are kept and downloads those that are missing.
 * `keep_file` claims the target path, streams the body through a DownloadReceiver into a temporary
 * file of the same folder, checks and flushes it, then renames it to the kept name. The receiver
 * owns that temporary file and deletes it on each way out unless the rename has worked.
 */
#include "content/kept.h"

#include <system_error>

#include "content/kept_names.h"
#include "core/atomic_write.h"
#include "core/os.h"
#include "core/text.h"
#include "core/try.h"

namespace torva::content {

namespace fs = std::filesystem;

namespace {

// Writes the body of one download to a temporary file of the files folder;
// the file is removed unless `keep` hands it on.
class DownloadReceiver final : public BodyReceiver {
public:
    DownloadReceiver(fs::path temporary, std::string name) : temporary_(std::move(temporary)), name_(std::move(name)) {}
    ~DownloadReceiver() override {
        if (!kept_) remove();
    }

    Status<> start(const HttpHead& head) override {
        head_ = head;
        // The head is stored first because `incomplete` prints its status: a 404 gives "arrived
        // incomplete (404)". Failing before the file is created keeps an error page off the disk.
        if (head.status < 200 || head.status > 299) return fail(incomplete());
        auto file = os::OutputFile::create(temporary_);
        if (!file) return fail(name_ + " arrived incomplete: " + file.error());
        file_.emplace(std::move(file).value());
        return done();
    }

    Status<> write(std::span<const char> chunk) override {
        auto written = file_->write(std::string_view(chunk.data(), chunk.size()));
        if (!written) return fail(name_ + " arrived incomplete: " + written.error());
        received_ += chunk.size();
        return done();
    }

    // Checks the length and flushes the file; on success the temporary file
    // is ready to be renamed.
    Status<> finish() {
        // An empty body fails even with status 200. A declared length must match: 1000 announced
        // and 900 received fails, while without a declared length one byte is enough.
        if (!file_ || received_ == 0 || (head_.content_length && *head_.content_length != received_))
            return fail(incomplete());
        auto flushed = file_->finish();
        // Let go even when the flush failed, so the receiver no longer holds the file when
        // `keep_file` renames it.
        file_.reset();
        if (!flushed) return fail(name_ + " arrived incomplete: " + flushed.error());
        return done();
    }

    std::string incomplete() const { return name_ + " arrived incomplete (" + std::to_string(head_.status) + ")"; }
    void set_status(const HttpHead& head) { head_ = head; }
    const fs::path& temporary() const noexcept { return temporary_; }
    void keep() noexcept { kept_ = true; }

private:
    void remove() noexcept {
        // Windows usually refuses to delete an open file, so the handle goes first.
        file_.reset();
        std::error_code ignored;
        fs::remove(temporary_, ignored);
    }

    fs::path temporary_;
    std::string name_;
    HttpHead head_;
    std::optional<os::OutputFile> file_;
    std::uint64_t received_ = 0;
    bool kept_ = false;
};

bool path_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

Kept Kept::open(const fs::path& data, std::string_view delivery_url, std::shared_ptr<const HttpClient> http) {
    std::error_code ec;
    fs::path absolute = fs::absolute(data, ec);
    if (ec) absolute = data;
    Kept kept;
    kept.root_ = absolute / "TorvaPlayer";
    kept.canvas_ = kept.root_ / canvas_key(delivery_url);
    kept.files_ = kept.canvas_ / "files";
    kept.http_ = http ? std::move(http) : std::make_shared<const HttpClient>();
    return kept;
}

fs::path Kept::kept_path(std::string_view url) const { return files_ / path_from_utf8(kept_name(url)); }

bool Kept::is_kept(std::string_view url) const { return path_exists(kept_path(url)); }

Result<fs::path> Kept::keep_file(std::string_view url) const {
    const fs::path target = kept_path(url);
    // Claimed before the check below: a thread that waited here for another's download of the same
    // target then finds the file and does not fetch it again.
    const Claim claim(*claims_, path_to_utf8(target));
    if (path_exists(target)) return target;

    std::error_code ec;
    fs::create_directories(files_, ec);
    if (ec) return fail(ec.message());

    const std::string name = display_name(url);
    DownloadReceiver receiver(files_ / temporary_name(), name);
    HttpRequest request;
    request.url = std::string(url);
    auto got = http_->get(request, receiver);
    if (!got) {
        const HttpError& error = got.error();
        switch (error.kind) {
            case HttpErrorKind::Refused: return fail(error.message);
            case HttpErrorKind::Truncated:
                // The error's own head replaces the one `start` stored, so the message shows the
                // status that came with the failure.
                receiver.set_status(error.head.value_or(HttpHead{}));
                return fail(receiver.incomplete());
            case HttpErrorKind::Transport:
                // Once the head is in, the file was found and its body failed.
                if (error.head) return fail(name + " arrived incomplete: " + error.message);
                return fail(name + " cannot be downloaded: " + error.message);
        }
    }
    TORVA_CHECK(receiver.finish());

    // Another process may have kept the same file meanwhile; either copy is
    // whole, so the one already there stays.
    if (path_exists(target)) return target;
    auto renamed = replace_with_retries(receiver.temporary(), target);
    // A failed rename still counts as success when the target has appeared since the check above.
    // `keep` is not called then, so the receiver deletes the spare copy.
    if (!renamed && !path_exists(target)) return fail(renamed.error());
    if (renamed) receiver.keep();
    return target;
}

}  // namespace torva::content
