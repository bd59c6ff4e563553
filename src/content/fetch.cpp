#include "content/fetch.h"

namespace torva::content {

// Checks the header values, sends one GET and passes status and body to read_delivery_answer, so a
// status such as 404 is judged there and only a missing answer becomes unreachable. The cast to
// unsigned keeps bytes from 0x80 up from comparing as negative and being rejected.
DeliveryResult fetch(const FetchConfig& config, const HttpClient& http) {
    // A line break in a header value would start a header of the sender's
    // choosing.
    for (const std::string* value : {&config.key, &config.install_id})
        for (const char c : *value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return unreachable("a request header holds a control character");
    HttpRequest request;
    request.url = request_url(config.url, config.target);
    request.headers = {{"Authorization", "Bearer " + config.key}, {"Torva-Install-Id", config.install_id}};
    request.overall_timeout_ms = fetch_timeout_ms;
    request.max_body_bytes = max_delivery_bytes;
    auto answer = http.get_whole(request);
    if (!answer) return unreachable(answer.error().message);
    return read_delivery_answer(answer->head.status, answer->body);
}

}  // namespace torva::content
