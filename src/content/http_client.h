// The program's one HTTP agent (libcurl): GET requests with the program's
// User-Agent and time-outs, the body handed over in chunks as it arrives.
//
// A status other than 200 is an answer like any other and goes to the caller;
// only a failure to get an answer (no connection, a time-out, TLS, a body over
// the limit, a connection that closed early) is an error. Certificates are
// always checked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace torva::content {

struct HttpSettings {
    std::string user_agent = "torva-player-windows/0.0.0";
    std::uint32_t connect_timeout_ms = 30'000;
    // From the request being sent to the end of the response head.
    std::uint32_t head_timeout_ms = 30'000;
    // From the end of the head to the end of the body.
    std::uint32_t body_timeout_ms = 600'000;
    // A file of trusted root certificates in place of the system's; empty
    // means the system's. Tests hand a test CA here.
    std::string ca_file;
};

struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    // The whole request, connection to last byte.
    std::optional<std::uint32_t> overall_timeout_ms;
    // A longer body is a failure.
    std::optional<std::uint64_t> max_body_bytes;
};

struct HttpHead {
    long status = 0;
    // When the answer carried one.
    std::optional<std::uint64_t> content_length;
};

enum class HttpErrorKind : std::uint8_t {
    Transport,  // no usable answer; `message` is the library's text
    Truncated,  // the connection closed before the announced length arrived
    Refused,    // the receiver stopped the body; `message` is its own
};

struct HttpError {
    HttpErrorKind kind = HttpErrorKind::Transport;
    std::string message;
    std::optional<HttpHead> head;  // when the head had arrived
};

// Where a body goes. `start` is called once, before any `write` and also
// when the body is empty; a failure from either stops the transfer.
class BodyReceiver {
public:
    virtual ~BodyReceiver() = default;
    virtual Status<> start(const HttpHead& head) = 0;
    virtual Status<> write(std::span<const char> chunk) = 0;
};

class HttpClient {
public:
    explicit HttpClient(HttpSettings settings = {});

    const HttpSettings& settings() const noexcept { return settings_; }

    // Safe to call from several threads at once.
    Result<HttpHead, HttpError> get(const HttpRequest& request, BodyReceiver& receiver) const;

    struct Answer {
        HttpHead head;
        std::string body;
    };
    // The body read whole into memory.
    Result<Answer, HttpError> get_whole(const HttpRequest& request) const;

    // A POST of `body` (the request's headers name its type); the answer's
    // body read whole into memory. Redirects are not followed.
    Result<Answer, HttpError> post_whole(const HttpRequest& request, std::string_view body) const;

private:
    HttpSettings settings_;
};

}  // namespace torva::content
