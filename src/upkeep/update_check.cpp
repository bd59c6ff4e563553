/*
 * Takes an update check from the feed to a verified package on disk. check_for_update fetches the
 * feed into memory, lets choose_update compare versions, and has download_package stream the
 * package to a file before verify_package judges it. A failing step ends the check with an error,
 * and a package that fails to download or verify is removed, so an outcome with an update names a
 * file that passed.
 */
#include "upkeep/update_check.h"

#include <system_error>

#include "core/os.h"
#include "upkeep/minisign.h"
#include "upkeep/update_feed.h"

namespace torva::upkeep {
namespace {

// Five minutes, for the feed request only; download_package sets no timeout of its own.
constexpr std::uint32_t kFeedTimeoutMs = 300'000;

// Streams a response body into a file. start must succeed before write is called, because write
// uses file_ unchecked and start alone fills it.
class PackageFile final : public content::BodyReceiver {
public:
    explicit PackageFile(std::filesystem::path path) : path_(std::move(path)) {}

    Status<> start(const content::HttpHead& head) override {
        if (head.status != 200) return fail("Download request failed with status: " + std::to_string(head.status));
        auto file = os::OutputFile::create(path_);
        if (!file) return fail("the package cannot be written: " + file.error());
        file_.emplace(std::move(*file));
        return done();
    }

    Status<> write(std::span<const char> chunk) override {
        return file_->write(std::string_view(chunk.data(), chunk.size()));
    }

    // An empty file_ means start never got as far as creating the file, which must not pass for a
    // finished download.
    Status<> finish() { return file_ ? file_->finish() : fail("the package was never written"); }

private:
    std::filesystem::path path_;
    std::optional<os::OutputFile> file_;
};

void remove_quietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace

Status<> download_package(const content::HttpClient& http, const std::string& url,
                          const std::filesystem::path& file, std::uint64_t max_bytes) {
    content::HttpRequest request;
    request.url = url;
    request.headers.emplace_back("Accept", "application/octet-stream");
    request.max_body_bytes = max_bytes;
    Status<> result = done();
    {
        // The enclosing block ends the receiver, and the OutputFile it owns, before the removal
        // below, as Windows commonly refuses to delete a file that is still open.
        PackageFile receiver(file);
        auto answer = http.get(request, receiver);
        if (!answer) {
            result = fail(answer.error().message);
        } else if (auto finished = receiver.finish(); !finished) {
            result = fail("the package cannot be written: " + finished.error());
        }
    }
    if (!result) remove_quietly(file);
    return result;
}

Result<CheckOutcome> check_for_update(const content::HttpClient& http, const UpdateConfig& config,
                                      const std::filesystem::path& package_stem) {
    content::HttpRequest request;
    request.url = config.feed_url;
    request.headers.emplace_back("Accept", "application/json");
    request.overall_timeout_ms = kFeedTimeoutMs;
    request.max_body_bytes = max_feed_bytes;
    auto answer = http.get_whole(request);
    if (!answer) return fail("the feed cannot be read: " + answer.error().message);
    if (answer->head.status != 200)
        return fail("Feed request failed with status: " + std::to_string(answer->head.status));

    auto entry = read_feed(answer->body);
    if (!entry) return fail(entry.error());
    auto chosen = choose_update(*entry, config.current_version);
    if (!chosen) return fail(chosen.error());
    CheckOutcome outcome;
    outcome.feed_version = entry->version;
    // Nothing newer is a success: update stays empty and feed_version tells the caller what was
    // offered.
    if (!*chosen) return outcome;
    // Tested before the download, so a package that cannot be installed is not fetched.
    if (!installable_format(entry->format))
        return fail("a package of format \"" + entry->format + "\" cannot be installed on Windows");

    // Appending keeps dots in the stem, where replace_extension would cut at the last one:
    // "app-1.2" becomes "app-1.2.exe".
    std::filesystem::path package = package_stem;
    package += entry->format == "wix" ? ".msi" : ".exe";
    if (auto got = download_package(http, entry->url, package); !got) return fail(got.error());
    if (auto verified = verify_package(config.public_key, entry->signature, package); !verified) {
        remove_quietly(package);
        return fail("the package is refused: " + verified.error());
    }
    outcome.update = DownloadedUpdate{entry->version, entry->format, std::move(package), entry->signature};
    return outcome;
}

}  // namespace torva::upkeep
