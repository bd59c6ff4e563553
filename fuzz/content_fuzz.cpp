// Whatever a server or a damaged disk hands the store: a release file, a
// delivery or a URL must give a release or none, a media list or a message,
// and a kept name of the one fixed shape; never a crash. A delivery that
// parses stays valid JSON once localised.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/kept.h"
#include "content/kept_names.h"

namespace {

bool is_kept_shape(const std::string& name) {
    if (name.size() < 66 || name.size() > 81 || name[64] != '.') return false;
    for (std::size_t i = 0; i < 64; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    for (std::size_t i = 65; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torva::content;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (!is_kept_shape(kept_name(text))) std::abort();
    (void)display_name(text);

    if (const auto release = parse_release(text); release && !release->delivery.is_object()) std::abort();

    auto delivery = torva::json::parse(text);
    if (!delivery) return 0;
    auto urls = media_urls(*delivery);
    if (!urls) {
        if (urls.error().empty()) std::abort();
        return 0;
    }
    static const Kept kept = Kept::open("/nonexistent-torva-fuzz", "https://example.com/v1/canvases/c/delivery");
    if (!torva::json::parse(kept.localize(*delivery, *urls))) std::abort();
    return 0;
}
