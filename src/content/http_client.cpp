/*
 * Runs one HTTP exchange per call on a fresh libcurl handle and turns the outcome into a head or a
 * typed error. run_get sets the options and blocks in curl_easy_perform, while libcurl calls back
 * on the same thread with header lines, body chunks and progress ticks. The callbacks share one
 * Transfer on run_get's stack: the header callback sets the clocks, the progress callback holds
 * them against the time-outs, and the body callback feeds the receiver. A callback that ends the
 * transfer on purpose records why in `stop`, which run_get reads before libcurl's own code.
 */
#include "content/http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "core/text.h"

namespace torva::content {

namespace {

// Requests may start on several threads at once; call_once makes the others wait until the first
// has finished the global set-up.
void init_library_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

using Clock = std::chrono::steady_clock;

// What the callbacks share with the request while libcurl runs it.
struct Transfer {
    CURL* easy = nullptr;
    BodyReceiver* receiver = nullptr;
    const HttpSettings* settings = nullptr;
    std::optional<std::uint64_t> max_body_bytes;
    // Taken when the Transfer is built, shortly before the transfer runs; on_progress adds
    // libcurl's relative times to it.
    Clock::time_point began = Clock::now();
    bool head_done = false;
    Clock::time_point head_done_at{};
    // The head being read announced where to go next.
    bool location_seen = false;
    // When the last head that is not the final one (a redirect being
    // followed, an interim 1xx) ended: the wait for the next head runs from
    // there.
    std::optional<Clock::time_point> interim_head_at;
    // Set once the receiver has been offered the head, whether it accepted or not.
    bool started = false;
    HttpHead head;
    std::uint64_t received = 0;
    // Why the transfer was stopped from inside a callback.
    std::optional<HttpError> stop;
};

HttpHead current_head(CURL* easy) {
    HttpHead head;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    // libcurl reports -1 when no length was announced; content_length then stays empty, which
    // differs from an announced length of 0.
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        head.content_length = static_cast<std::uint64_t>(length);
    return head;
}

// Hands the head to the receiver the first time; false when it refuses.
bool start_body(Transfer& t) {
    if (t.started) return true;
    // Set before the receiver is asked, so that `start` runs at most once even if it refuses.
    t.started = true;
    t.head = current_head(t.easy);
    auto accepted = t.receiver->start(t.head);
    if (!accepted) {
        t.stop = HttpError{HttpErrorKind::Refused, std::move(accepted).error(), t.head};
        return false;
    }
    return true;
}

// Returning any count other than `n` makes libcurl abort the transfer, so each failure here
// records its reason in `stop` and returns 0.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    try {
        if (!start_body(t)) return 0;
        // Tested before the write, so the receiver gets no byte of the chunk that crosses the
        // limit. With a limit of 100 and 90 received, a chunk of 10 passes and one of 20 stops the
        // transfer.
        if (t.max_body_bytes && t.received + n > *t.max_body_bytes) {
            t.stop = HttpError{HttpErrorKind::Transport,
                               "the body is over the limit of " + std::to_string(*t.max_body_bytes) + " bytes",
                               t.head};
            return 0;
        }
        t.received += n;
        auto written = t.receiver->write(std::span<const char>(data, n));
        if (!written) {
            t.stop = HttpError{HttpErrorKind::Refused, std::move(written).error(), t.head};
            return 0;
        }
        return n;
    } catch (...) {
        // An exception must not travel through libcurl's C code, and leaving a noexcept function
        // would end the program.
        t.stop = HttpError{HttpErrorKind::Transport, "out of memory", std::nullopt};
        return 0;
    }
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    const std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        // A status line begins a new head, so a Location from the previous head must not count for
        // this one.
        t.location_seen = false;
    } else if (line.size() > 9 && ascii_lower(line.substr(0, 9)) == "location:") {
        t.location_seen = true;
    } else if ((line == "\r\n" || line == "\n") && !t.head_done) {
        // A blank line ends a head. Only the final answer's head ends the
        // wait for a head and starts the body clock; after a redirect the
        // next host gets the whole head time-out again.
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        // A 302 with a Location is taken as a step on the way, while a 304 without one is a final
        // answer.
        const bool redirect = status >= 300 && status <= 399 && t.location_seen;
        if (status < 200 || redirect) {
            t.interim_head_at = Clock::now();
        } else {
            // Once this is set, later blank lines are ignored, so the body clock starts only once.
            t.head_done = true;
            t.head_done_at = Clock::now();
        }
    }
    return n;
}

// libcurl calls this often while data moves and about once a second while it
// does not, which is often enough for time-outs counted in seconds.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    auto& t = *static_cast<Transfer*>(user);
    const auto now = Clock::now();
    try {
        if (!t.head_done) {
            Clock::time_point waiting_since;
            if (t.interim_head_at) {
                waiting_since = *t.interim_head_at;
            } else {
                curl_off_t sent_at_us = 0;  // from the start to the request going out
                curl_easy_getinfo(t.easy, CURLINFO_PRETRANSFER_TIME_T, &sent_at_us);
                // Zero means the request has not gone out yet. Name lookup, connecting and TLS are
                // therefore not charged to the head time-out; the connect time-out covers them.
                if (sent_at_us <= 0) return 0;
                // If the request went out 400 ms after `began` and the head time-out is 30000 ms,
                // the wait ends about 30400 ms after `began`.
                waiting_since = t.began + std::chrono::microseconds(sent_at_us);
            }
            const auto waited = now - waiting_since;
            if (waited > std::chrono::milliseconds(t.settings->head_timeout_ms)) {
                t.stop = HttpError{HttpErrorKind::Transport,
                                   "Timeout was reached: no response head within " +
                                       std::to_string(t.settings->head_timeout_ms) + " ms",
                                   std::nullopt};
                return 1;
            }
        } else if (now - t.head_done_at > std::chrono::milliseconds(t.settings->body_timeout_ms)) {
            // The clock runs from the end of the head and not from the last chunk, so even a body
            // that keeps moving is cut off at this time-out.
            t.stop = HttpError{HttpErrorKind::Transport,
                               "Timeout was reached: the body took longer than " +
                                   std::to_string(t.settings->body_timeout_ms) + " ms",
                               current_head(t.easy)};
            return 1;
        }
    } catch (...) {
        // No reason is recorded here, so run_get falls back on libcurl's own error for the aborted
        // transfer.
        return 1;
    }
    return 0;
}

// Collects the body in memory whatever the status is, and refuses nothing itself; a size limit
// comes from max_body_bytes in the request.
class StringReceiver final : public BodyReceiver {
public:
    Status<> start(const HttpHead&) override { return done(); }
    Status<> write(std::span<const char> chunk) override {
        body.append(chunk.data(), chunk.size());
        return done();
    }
    std::string body;
};

// Sends a GET, or a POST when `post_body` is not null. Blocks until the transfer ends, so the
// request, the receiver and the posted bytes need to live only as long as the call.
Result<HttpHead, HttpError> run_get(const HttpSettings& settings, const HttpRequest& request,
                                    BodyReceiver& receiver, const std::string_view* post_body = nullptr) {
    init_library_once();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return Failure<HttpError>{{HttpErrorKind::Transport, "the HTTP library could not start", {}}};
    CURL* e = easy.get();

    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        // A failed append leaves the old list intact and still owned, so it is freed on return.
        // From the second header on, the returned head is the pointer already owned; without the
        // release, the reset would free the list in use.
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown) return Failure<HttpError>{{HttpErrorKind::Transport, "out of memory", {}}};
        (void)headers.release();
        headers.reset(grown);
    }

    Transfer t;
    t.easy = e;
    t.receiver = &receiver;
    t.settings = &settings;
    t.max_body_bytes = request.max_body_bytes;
    char error_text[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);
    // Keeps libcurl from using signals for time-outs, which do not work well in a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, settings.user_agent.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    // Only the web: a delivery can name any text as a URL.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    // A sixth redirect fails the request, which also ends redirect loops.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // Bodies are handed on in pieces of up to 64 KiB.
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 65536L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout_ms));
    if (request.overall_timeout_ms) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(*request.overall_timeout_ms));
    // Lets libcurl give up early when the announced length is already too large; on_body counts
    // the bytes for answers that announce none.
    if (request.max_body_bytes)
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*request.max_body_bytes));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Schannel otherwise fails every certificate whose revocation list cannot
    // be reached (offline, or a certificate without one); a certificate that
    // is listed as revoked still fails.
    curl_easy_setopt(e, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    if (!settings.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, settings.ca_file.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    // Progress calls are off by default; without this line on_progress would not run, and neither
    // the head nor the body time-out would work.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

    if (post_body) {
        // No "Expect: 100-continue" round trip before the body.
        curl_slist* grown = curl_slist_append(headers.get(), "Expect:");
        if (!grown) return Failure<HttpError>{{HttpErrorKind::Transport, "out of memory", {}}};
        (void)headers.release();
        headers.reset(grown);
        // Set again because the list may have been empty before, in which case the append made a
        // new head that libcurl does not know yet.
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
        // The explicit size lets the body hold zero bytes and spares it a terminator. libcurl does
        // not copy the data set on the next line, so the caller's bytes must stay in place until
        // the transfer ends.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body->size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, post_body->data());
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    }

    const CURLcode rc = curl_easy_perform(e);
    // Comes first because `rc` would only say that a callback failed, not why.
    if (t.stop) return Failure<HttpError>{std::move(*t.stop)};
    if (rc == CURLE_OK) {
        // With an empty body on_body does not run, so the receiver gets its head here and can
        // still refuse it.
        if (!start_body(t)) return Failure<HttpError>{std::move(*t.stop)};
        return t.head;
    }
    // The error buffer tells more than the general text for the code, but libcurl may leave it
    // empty.
    const std::string message = error_text[0] != '\0' ? std::string(error_text) : curl_easy_strerror(rc);
    std::optional<HttpHead> head;
    if (t.started) head = t.head;
    else if (t.head_done) head = current_head(e);
    // Kept apart from other transport errors, so that a caller can tell a body cut short from an
    // answer that did not come.
    if (rc == CURLE_PARTIAL_FILE && head)
        return Failure<HttpError>{{HttpErrorKind::Truncated, message, head}};
    return Failure<HttpError>{{HttpErrorKind::Transport, message, head}};
}

}  // namespace

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)) {}

// Any exception, such as a failed allocation while the headers are built, comes back as a
// Transport error.
Result<HttpHead, HttpError> HttpClient::get(const HttpRequest& request, BodyReceiver& receiver) const {
    try {
        return run_get(settings_, request, receiver);
    } catch (...) {
        return Failure<HttpError>{{HttpErrorKind::Transport, "out of memory", {}}};
    }
}

Result<HttpClient::Answer, HttpError> HttpClient::get_whole(const HttpRequest& request) const {
    StringReceiver receiver;
    auto head = get(request, receiver);
    if (!head) return Failure<HttpError>{std::move(head).error()};
    return Answer{*head, std::move(receiver.body)};
}

// Calls run_get directly, since `get` takes no body, and so needs its own catch.
Result<HttpClient::Answer, HttpError> HttpClient::post_whole(const HttpRequest& request, std::string_view body) const {
    StringReceiver receiver;
    try {
        auto head = run_get(settings_, request, receiver, &body);
        if (!head) return Failure<HttpError>{std::move(head).error()};
        return Answer{*head, std::move(receiver.body)};
    } catch (...) {
        return Failure<HttpError>{{HttpErrorKind::Transport, "out of memory", {}}};
    }
}

}  // namespace torva::content
