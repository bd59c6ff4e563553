// The kept-files store of one canvas: a copy of every remote file of the
// release being played, and the release itself, under the data folder:
//
//   TorvaPlayer/install-id
//   TorvaPlayer/<canvas key>/release.json
//   TorvaPlayer/<canvas key>/files/<sha-256 of the URL path>.<extension>
//   TorvaPlayer/<canvas key>/files/<16 hex digits>.part   (being written)
//
// A file appears under its kept name only once it is complete and flushed to
// the disk, so readers see it whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/claim_set.h"
#include "content/http_client.h"
#include "core/json.h"
#include "core/result.h"

namespace torva::content {

struct KeptRelease {
    std::string release_id;
    std::uint64_t number = 0;
    json::Value delivery;
};

// A delivery ready for the player: the text with remote URLs replaced by
// kept paths, and the release it belongs to.
struct KeptDelivery {
    std::string delivery;
    std::string release_id;
    std::uint64_t number = 0;
};

class Kept {
public:
    // Works out the folders of the canvas of `delivery_url` (the base URL,
    // before "target" and "formats" are added); creates nothing.
    static Kept open(const std::filesystem::path& data, std::string_view delivery_url,
                     std::shared_ptr<const HttpClient> http = nullptr);

    const std::filesystem::path& root() const noexcept { return root_; }
    const std::filesystem::path& canvas() const noexcept { return canvas_; }
    const std::filesystem::path& files() const noexcept { return files_; }
    std::filesystem::path release_path() const { return canvas_ / "release.json"; }

    std::filesystem::path kept_path(std::string_view url) const;
    bool is_kept(std::string_view url) const;

    // The kept path of the URL, downloading the file first when it is not
    // there; a message otherwise. Several threads may call it at once.
    Result<std::filesystem::path> keep_file(std::string_view url) const;

    // The release of "release.json", when it is there and well formed.
    std::optional<KeptRelease> read_release() const;

    // Keeps every remote file of the delivery that is missing, then writes
    // "release.json"; the result is the delivery localised.
    Result<KeptDelivery> keep_release(std::string_view delivery_text, std::string_view release_id,
                                      std::uint64_t number) const;

    // Deletes every entry of the files folder that the release does not name.
    void prune(const KeptRelease& release) const;

    // The delivery as compact text, each string inside "runtimeGraph" that
    // equals one of the remote URLs replaced by its kept path.
    std::string localize(json::Value delivery, const std::vector<std::string>& urls) const;

    // Threads waiting for another's download right now (for checks).
    std::size_t waiting_for_claims() const { return claims_->waiting(); }

private:
    std::filesystem::path root_, canvas_, files_;
    std::shared_ptr<const HttpClient> http_;
    std::unique_ptr<ClaimSet> claims_ = std::make_unique<ClaimSet>();
};

// The text of "release.json" as a release, when it is an object whose
// "delivery" is an object, "release_id" a string and "number" a whole number
// from 0 to 2^64-1; anything else is no release.
std::optional<KeptRelease> parse_release(std::string_view text);

// The media URLs of a delivery in the order met: per edge its "videos.av1",
// every "videos.variants.*.av1" and "sound.url"; then per node its
// "transparentThumbnailUrl". Each once.
Result<std::vector<std::string>> media_urls(const json::Value& delivery);

// The start-up use of the store, before any network access: prune the kept
// release's folder, then hand out that release when all its remote files
// are there.
std::optional<KeptDelivery> start_from_store(const Kept& kept);

}  // namespace torva::content
