// What the store does at start-up, before any network access: drop what the
// kept release does not need, then offer that release if it is complete.
#include <set>

#include "content/kept.h"
#include "content/kept_names.h"
#include "core/text.h"

namespace torva::content {

void Kept::prune(const KeptRelease& release) const {
    auto urls = media_urls(release.delivery);
    // A release that names no media list cannot say what is needed; nothing
    // is deleted on its word.
    if (!urls) return;
    std::set<std::string> needed;
    for (const std::string& url : *urls) needed.insert(kept_name(url));

    std::error_code ec;
    std::filesystem::directory_iterator entries(files_, ec);
    if (ec) return;
    std::vector<std::filesystem::path> unneeded;
    for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::filesystem::path& path = it->path();
        if (needed.find(path_to_utf8(path.filename())) == needed.end()) unneeded.push_back(path);
    }
    for (const auto& path : unneeded) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

namespace {

bool is_temporary_name(const std::string& name) {
    if (name.size() != 21 || name.compare(16, 5, ".part") != 0) return false;
    for (std::size_t i = 0; i < 16; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// A write of "release.json" stopped half-way leaves its temporary file in
// the canvas folder; nothing else there is the store's to delete.
void remove_temporary_files(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator entries(folder, ec);
    if (ec) return;
    std::vector<std::filesystem::path> left;
    for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (is_temporary_name(path_to_utf8(it->path().filename())) && it->is_regular_file(ec)) left.push_back(it->path());
    }
    for (const auto& path : left) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

}  // namespace

std::optional<KeptDelivery> start_from_store(const Kept& kept) {
    remove_temporary_files(kept.canvas());
    if (const auto release = kept.read_release()) kept.prune(*release);
    auto release = kept.read_release();
    if (!release) return std::nullopt;
    auto urls = media_urls(release->delivery);
    if (!urls) return std::nullopt;
    for (const std::string& url : *urls) {
        if (is_remote_url(url) && !kept.is_kept(url)) return std::nullopt;
    }
    return KeptDelivery{kept.localize(std::move(release->delivery), *urls), std::move(release->release_id),
                        release->number};
}

}  // namespace torva::content
