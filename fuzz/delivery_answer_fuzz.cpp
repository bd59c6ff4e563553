// Whatever the content service answers, the fetch gives a compact delivery
// object or one of its fixed messages; whether two texts are one release
// does not depend on their order; a request URL always names its target and
// formats. Never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/fetch.h"
#include "content/same_release.h"
#include "core/json.h"

namespace {

bool starts(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace torva::content;
    if (size < 1) return 0;
    // The first byte picks the status: mostly 200, else one of the others.
    static constexpr long statuses[] = {200, 200, 200, 200, 401, 404, 500, 302, 204, 0, 999};
    const long status = statuses[data[0] % (sizeof statuses / sizeof statuses[0])];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const DeliveryResult result = read_delivery_answer(status, text);
    if (const FetchedDelivery* got = result.delivery()) {
        if (status != 200) std::abort();
        auto parsed = torva::json::parse(got->delivery);
        if (!parsed || !parsed->is_object()) std::abort();
        std::string again;
        torva::json::write_compact(again, *parsed);
        if (again != got->delivery) std::abort();
    } else {
        const std::string& message = *result.message();
        const bool known = status == 200 ? starts(message, "unreadable delivery: the canvas URL gave no ")
                                         : starts(message, "the canvas URL answered " + std::to_string(status));
        if (!known) std::abort();
    }

    // Two texts split at the first NUL.
    const auto cut = text.find('\0');
    const std::string_view a = text.substr(0, cut);
    const std::string_view b = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    if (same_release(a, b) != same_release(b, a)) std::abort();
    if (same_release(a, b) && !same_release(a, a)) std::abort();

    // Both keys are in the query afterwards, added or already there (a pair's
    // key is the text before its first "=", so "target" alone counts).
    const std::string url = request_url(a, "windows");
    const std::string_view whole(url);
    const auto query_at = whole.find('?');
    if (query_at == std::string_view::npos) std::abort();
    std::string_view query = whole.substr(query_at + 1);
    if (const auto fragment = query.find('#'); fragment != std::string_view::npos) query = query.substr(0, fragment);
    bool target = false, formats = false;
    while (true) {
        const auto end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const std::string_view key = pair.substr(0, pair.find('='));
        target = target || key == "target";
        formats = formats || key == "formats";
        if (end == std::string_view::npos) break;
        query = query.substr(end + 1);
    }
    if (!target || !formats) std::abort();
    return 0;
}
