// Whatever an update server hands the program: a feed, a version, a key or
// a signature must give a value or a message, never a crash; what is
// accepted keeps its promises (an http(s) URL, a known format, an ordering
// that is reflexive and antisymmetric).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text.h"
#include "upkeep/minisign.h"
#include "upkeep/semver.h"
#include "upkeep/update_feed.h"

using namespace torva::upkeep;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0: {
            auto entry = read_feed(text);
            if (entry) {
                const std::string scheme = torva::ascii_lower(std::string_view(entry->url).substr(0, 8));
                if (!scheme.starts_with("http://") && !scheme.starts_with("https://")) std::abort();
                if (entry->format != "nsis" && entry->format != "wix" && entry->format != "app" &&
                    entry->format != "appimage")
                    std::abort();
                (void)choose_update(*entry, "0.1.3+4");
            }
            break;
        }
        case 1: {
            const auto split = text.find('\n');
            const std::string_view a = text.substr(0, split);
            const std::string_view b = split == std::string_view::npos ? "1.0.0-rc.1" : text.substr(split + 1);
            auto x = parse_semver(a);
            auto y = parse_semver(b);
            if (x && compare_precedence(*x, *x) != 0) std::abort();
            if (x && y && compare_precedence(*x, *y) != (0 <=> compare_precedence(*y, *x))) std::abort();
            auto newer = is_newer(a, b);
            if (newer && !(x && y)) std::abort();
            break;
        }
        case 2: {
            (void)parse_key(text);
            (void)parse_key_file(text);
            break;
        }
        case 3: {
            auto file = parse_signature_file(text);
            auto b64 = parse_signature(text);
            // Any signature checked against the fixed key must be refused.
            static const auto key = parse_key(
                "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNDNERTA1NDhCRUZDQjNDRgpSV1RQcy95K1NBWGVRMUtwUGtqZl"
                "gzZ2ZEV3NWcVlyZnlVeTZjVzdybmFLV0t1MkJiZXZGa0hmVgo=");
            if (!key) std::abort();
            if (file && verify(*key, *file, text)) std::abort();
            if (b64 && verify(*key, *b64, text)) std::abort();
            break;
        }
    }
    return 0;
}
