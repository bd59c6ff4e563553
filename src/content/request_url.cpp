/*
 * Builds the URL of a delivery request by adding a target and the accepted formats to the query,
 * unless the URL already names them. For the target "x", "p?a=1#f" becomes
 * "p?a=1&target=x&formats=av1#f".
 */
#include "content/fetch_config.h"

#include <vector>

namespace torva::content {

std::string request_url(std::string_view url, std::string_view target) {
    std::string_view fragment;
    // The fragment is cut off before the query is looked for, so a '?' inside it is not taken for
    // the query's start.
    if (const auto hash = url.find('#'); hash != std::string_view::npos) {
        fragment = url.substr(hash);
        url = url.substr(0, hash);
    }
    std::string_view query;
    bool has_query = false;
    if (const auto mark = url.find('?'); mark != std::string_view::npos) {
        query = url.substr(mark + 1);
        url = url.substr(0, mark);
        has_query = true;
    }
    std::vector<std::string_view> pairs;
    // A bare "?" has no pairs to keep.
    if (has_query && !query.empty()) {
        // Empty pairs survive: "a&&b" gives "a", "" and "b", and is joined again unchanged.
        for (std::size_t from = 0;;) {
            const auto amp = query.find('&', from);
            pairs.push_back(query.substr(from, amp == std::string_view::npos ? std::string_view::npos : amp - from));
            if (amp == std::string_view::npos) break;
            from = amp + 1;
        }
    }
    // A key without '=' counts as present too, since find then gives npos and substr takes the
    // whole pair.
    const auto has_key = [&pairs](std::string_view key) {
        for (const std::string_view pair : pairs)
            if (pair.substr(0, pair.find('=')) == key) return true;
        return false;
    };
    const std::string target_pair = "target=" + std::string(target);
    const bool add_target = !has_key("target");
    const bool add_formats = !has_key("formats");
    if (add_target) pairs.push_back(target_pair);
    if (add_formats) pairs.push_back("formats=av1");

    std::string out(url);
    out += '?';
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i) out += '&';
        out += pairs[i];
    }
    out += fragment;
    return out;
}

}  // namespace torva::content
