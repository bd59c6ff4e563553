// "release.json": the release whose files are all kept, written only after
// the last of them, so that it always names a complete set.
#include <algorithm>

#include "content/kept.h"
#include "content/kept_names.h"
#include "core/atomic_write.h"
#include "core/read_file.h"
#include "core/try.h"

namespace torva::content {

namespace {

// One line of compact JSON, members in this order.
std::string release_text(const json::Value& delivery, std::uint64_t number, std::string_view release_id) {
    std::string out = "{\"delivery\":";
    json::write_compact(out, delivery);
    out += ",\"number\":" + std::to_string(number) + ",\"release_id\":";
    json::write_string(out, release_id);
    out += "}";
    return out;
}

}  // namespace

// Text that is not JSON, a missing member or a member of the wrong type all give nothing, so a
// caller never sees a half-filled release.
std::optional<KeptRelease> parse_release(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    json::Value& root = *parsed;
    const json::Value* delivery = root.find("delivery");
    const json::Value* release_id = root.find("release_id");
    const json::Value* number = root.find("number");
    if (!delivery || !delivery->is_object() || !release_id || !release_id->is_string() || !number ||
        !number->is_number())
        return std::nullopt;
    // Being a JSON number is not enough: when as_u64 has no value for it, the whole text counts as
    // no release.
    const auto n = number->as_u64();
    if (!n) return std::nullopt;
    return KeptRelease{release_id->text, *n, *delivery};
}

std::optional<KeptRelease> Kept::read_release() const {
    const auto text = read_file_text(release_path());
    if (!text) return std::nullopt;
    return parse_release(*text);
}

// The order carries the guarantee: release.json is replaced only after the last remote file is
// kept, so a failure on the way returns early and leaves the earlier release.json as it was. Files
// kept before the failure are not removed here, and a later call passes over those that is_kept
// still finds.
Result<KeptDelivery> Kept::keep_release(std::string_view delivery_text, std::string_view release_id,
                                        std::uint64_t number) const {
    auto parsed = json::parse(delivery_text);
    if (!parsed) return fail(parsed.error().located());
    const json::Value& delivery = *parsed;
    TORVA_TRY(auto all, media_urls(delivery));
    // References that are not remote are left out, so they are neither fetched nor handed to
    // localize.
    std::vector<std::string> remote;
    for (std::string& url : all)
        if (is_remote_url(url)) remote.push_back(std::move(url));
    std::sort(remote.begin(), remote.end());

    for (const std::string& url : remote) {
        if (is_kept(url)) continue;
        TORVA_CHECK(keep_file(url));
    }

    std::error_code ec;
    std::filesystem::create_directories(canvas_, ec);
    if (ec) return fail(ec.message());
    // The text written holds the delivery as it was parsed, remote URLs included. Only the
    // returned value is localised, and start_from_store localises again from what it reads.
    TORVA_CHECK(write_atomically(release_path(), release_text(delivery, number, release_id)));
    return KeptDelivery{localize(delivery, remote), std::string(release_id), number};
}

}  // namespace torva::content
